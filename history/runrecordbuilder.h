#pragma once

#include "runrecord.h"

#include <QStringList>

struct RunEnd;
struct RunHeader;

// The record of a run from what the run says at its end, the unit as entered and both reports' lines.
RunRecord buildRunRecord(const RunEnd &end, const RunHeader &header, const QStringList &verboseLines,
                         const QStringList &terseLines, bool memoryKey, const QString &benchFolder);
