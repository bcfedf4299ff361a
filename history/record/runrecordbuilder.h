#pragma once

#include "runrecord.h"

#include <QByteArray>

struct RunEnd;
struct RunHeader;

// The record of a run from what the run says at its end, the unit as entered and both reports (UTF-8, CR LF
// after every line).
RunRecord buildRunRecord(const RunEnd &end, const RunHeader &header, const QByteArray &verboseText,
                         const QByteArray &terseText, bool memoryKey, const QString &benchFolder);
