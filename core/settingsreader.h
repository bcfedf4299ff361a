#pragma once

#include "settingstarget.h"

#include <QByteArray>
#include <QString>

// Applies the content of a settings file to the target, section by section in the load order
// (CMU212TESTING first, TESTREPORTDIR last). Bytes are read one character each (Latin-1); lines end at
// CR LF, a lone LF or a lone CR. Each marker is the first line equal to it ignoring letter case; a
// section whose markers are missing is skipped, except that a missing TESTREPORTDIR, like an empty one,
// gives defaultReportFolder. Numbers are optionally signed decimal digits that fit an int, blanks and
// tabs around them allowed.
// Returns false where a number does not convert or a value line lies beyond the end of the file:
// loading stops there and everything applied before stays.
bool applySettings(const QByteArray &content, const QString &defaultReportFolder, SettingsTarget &target);
