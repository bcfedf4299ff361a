#pragma once

#include "history/store/historyfilter.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

class HistoryStore;

// The shop's figures over a filter, computed in SQL on the history database (SQLite or PostgreSQL alike).
// A unit is a model and a serial number (its key, without regard to case). A certification is a certification
// run that reached a verdict, passed or failed; cancelled, closed, refused, interrupted runs and runs that lost
// the tester are not. Weeks are calendar weeks from Monday 00:00 UTC.

// The yield of the units whose first certification falls in one week, or in the whole period.
struct YieldRow
{
    QDate week;             // the Monday; invalid for the whole period
    int unitsCertified = 0; // units with a certification
    int firstPassUnits = 0; // units whose first certification passed
    int finalPassUnits = 0; // units whose last certification passed
    int certifications = 0; // of those units

    double firstPassYield() const { return unitsCertified ? double(firstPassUnits) / unitsCertified : 0; }
    double finalYield() const { return unitsCertified ? double(finalPassUnits) / unitsCertified : 0; }
    // Certifications beyond the first, per unit.
    double retestsPerUnit() const
    {
        return unitsCertified ? double(certifications - unitsCertified) / unitsCertified : 0;
    }
};

struct YieldFigures
{
    YieldRow total;
    QList<YieldRow> weeks; // every week from the first to the last, oldest first, empty ones included
};

// One check's share of the failures, the checks in falling order of failed verdicts.
struct ParetoRow
{
    int command = 0;
    QString name;
    int runsFailed = 0;     // runs in which the check failed at least once
    int failedVerdicts = 0; // failed verdicts, every lap counted
    double share = 0;       // of all failed verdicts
    double cumulativeShare = 0;
};

// One check on one bench against the rest of the shop: the share of the runs that ran the check in which it
// failed. Flagged when Fisher's exact test (two-sided) gives p below BenchAlpha, with at least BenchMinimumRuns
// runs of the check on both sides.
struct BenchRow
{
    QString bench;
    int command = 0;
    QString name;
    int benchRuns = 0;
    int benchFailedRuns = 0;
    int restRuns = 0;
    int restFailedRuns = 0;
    double p = 1;
    bool flagged = false;

    double benchRate() const { return benchRuns ? double(benchFailedRuns) / benchRuns : 0; }
    double restRate() const { return restRuns ? double(restFailedRuns) / restRuns : 0; }
};

constexpr double BenchAlpha = 0.01;
constexpr int BenchMinimumRuns = 20;

// Each nullopt when the database cannot answer (store.lastError() says why).
std::optional<YieldFigures> shopYield(HistoryStore &store, const HistoryFilter &filter);
std::optional<QList<ParetoRow>> failurePareto(HistoryStore &store, const HistoryFilter &filter);
// Every bench's rows, by bench and command; with a bench in the filter only that bench's, still against all
// the others.
std::optional<QList<BenchRow>> benchComparison(HistoryStore &store, const HistoryFilter &filter);
