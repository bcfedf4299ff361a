#pragma once

#include "history/record/runrecord.h"

#include <QList>
#include <optional>

class HistoryStore;
class QChart;

// Every run of one unit (its serial number matched without regard to case), oldest first.
std::optional<QList<RunSummary>> unitRuns(HistoryStore &store, const QString &serial);

// Failures per run over time, each run a point coloured by how it ended.
QChart *makeUnitChart(const QString &serial, const QList<RunSummary> &runs);

// The colour a run's outcome is drawn in.
QColor outcomeColour(RunOutcome outcome);
