#pragma once

#include "history/record/checksets.h"
#include "history/record/runrecord.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

#include <optional>
#include <random>

// A shop's history made up the same way every time: 10 benches over 10 years, 8 models from 4 makers, 12
// agencies; certifications of new units, retests of most that failed, some diagnostics; 22 checks x 10 laps,
// each check failing now and then in a few laps, one bench worse at one check; a few runs cancelled or
// interrupted part-way.
struct SeedRun
{
    QByteArray runId;
    QByteArray bench;
    QByteArray testerSerial;
    QDateTime startedAt;
    QByteArray model;
    QByteArray manufacturer;
    QByteArray serialNumber;
    QByteArray agency;
    bool certification = true;
    RunOutcome outcome = RunOutcome::Passed;
    int laps = 0;
    int failures = 0;
    QList<RecordedCheck> checks;
    QByteArray verboseReport;
    QByteArray terseReport;
    std::optional<CheckSet> firstLap;
    std::optional<CheckSet> failed;
};

class ShopSeed
{
public:
    explicit ShopSeed(int runs);
    bool next(SeedRun *run);

    // The first day and the day after the last of the history.
    static QDate firstDay();
    QDate endDay() const;

    static constexpr int Benches = 10;
    static constexpr int Checks = 22;
    static constexpr int Laps = 10;

private:
    struct Unit
    {
        int model = 0;
        QByteArray serial;
        int bench = 0;
    };
    struct Retest
    {
        int due = 0;
        Unit unit;
    };

    Unit newUnit();
    void fillChecks(SeedRun *run, const Unit &unit);

    int m_runs = 0;
    int m_next = 0;
    qint64 m_step = 0; // milliseconds between runs
    std::mt19937_64 m_random{20260101};
    QList<int> m_unitsPerModel;
    QList<Retest> m_retests; // in order of due
    QList<Unit> m_recent;    // units diagnostics pick from
    std::optional<CheckSet> m_fullFirstLap;
};
