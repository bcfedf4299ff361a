#pragma once

#include <QByteArray>
#include <QStringView>

// Text for files that hold one byte per character: every character whose code lies above `highest` is
// written as one '?' (a character outside the basic plane too, and a broken surrogate).
QByteArray toSingleByte(QStringView text, char32_t highest);

constexpr char32_t latin1Highest = 0xFF;
constexpr char32_t asciiHighest = 0x7F;
