#pragma once

#include <QString>

#include <cstdio>

// How every command of veko5000-history gives up: its message on standard error, its exit code returned.
constexpr int UsageError = 2;
constexpr int DatabaseError = 1;

inline int fail(int code, const QString &text)
{
    std::fprintf(stderr, "veko5000-history: %s\n", qPrintable(text));
    return code;
}
