#pragma once

#include <QStringList>

#include <optional>

// `veko5000-history serve [--listen ADDR:PORT] [--token T | --token-file F] [--cert C --key K] [--folder DIR]`:
// the read-only web dashboard. The exit code when the first argument is "serve" (after the server ends),
// nothing otherwise.
std::optional<int> runServeCommand(const QStringList &arguments);
