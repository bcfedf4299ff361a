#pragma once

#include "settingssnapshot.h"

#include <QByteArray>

// The whole settings file: the fourteen sections in their fixed order, every line ending in CR LF,
// 7-bit ASCII. A character of a text outside 7-bit ASCII, and a CR or LF inside a text (which would
// split its line), is written as '?'.
QByteArray serializeSettings(const SettingsSnapshot &settings);
