#pragma once

#include "runrecord.h"
#include "testrun/document/checkresult.h"

#include <QList>
#include <QStringList>

// The verdicts of a recorded run as the overview takes them. The record keeps no line positions, so each
// verdict's lines are found again in the stored verbose text: its lap's section begins after the lap header
// ("Lap 2 of 10"), and a check's lines run from the line naming it to the next check's name, lap header or
// blank line. A verdict whose name is not found keeps an empty span.
QList<CheckResult> recordedResults(const QList<RecordedCheck> &checks, const QStringList &verboseLines);

// The same for a whole record, its verbose text split into lines as the report view shows them.
QList<CheckResult> recordedResults(const RunRecord &record);
