/*
 * Generates a repeatable run history: with a fixed seed and a fixed order of draws, every ShopSeed
 * built with the same run count yields the same runs. next picks each run's unit: a repaired unit
 * whose retest is due, a recently seen unit for a diagnostic, or a new one. It then sets the
 * bench, ids and start time, and fillChecks draws which checks fail in which laps and builds the
 * verdicts and reports. Failed certifications queue retests in m_retests, and m_recent keeps up to
 * 2000 units for diagnostics to pick from.
 */
#include "shopseed.h"

#include <algorithm>

namespace {
const char *const Models[] = {"CMU2212-LV", "CMU2212-HV", "CMU2410", "CMU2410-X", "PSM-88", "PSM-96", "RTV-3", "RTV-5"};
const char *const Makers[] = {"Maker Nord", "Maker Sud", "Maker Ost", "Maker West"};
const char *const CheckNames[ShopSeed::Checks] = {
    "Supply current",   "Supply voltage",    "Reference 2.5 V",   "Clock drift",  "Display segments",
    "Keypad matrix",    "Relay K1",          "Relay K2",          "Pulse output", "Frequency input",
    "Memory read-back", "Memory retention",  "RS-485 loop",       "Optical port", "Tamper switch",
    "Battery monitor",  "Temperature probe", "Calibration store", "Watchdog",     "Firmware checksum",
    "Isolation",        "Seal sensor"};
// How often each check fails in a certification, per thousand; a model and a bench change it.
const int FailurePerMille[ShopSeed::Checks] = {6, 4, 3, 8, 2, 2, 9, 5, 3, 4, 2, 1, 6, 3, 2, 4, 3, 2, 1, 1, 7, 3};
// Multiplies each check's rate for the model at the same index in Models; for example, 9 per mille
// on the seventh model becomes 14.4.
const double ModelFactor[] = {1.0, 1.4, 0.7, 0.9, 1.2, 0.8, 1.6, 0.6};
// A 0-based bench index; in run->bench it appears as bench-07.
constexpr int WorseBench = 6;
constexpr int WorseCheck = 8; // the pulse output, four times as often on that bench
} // namespace

// Spreads the runs evenly over the span: m_step is the span's length in milliseconds divided by
// the run count, and qMax keeps zero runs from dividing by zero.
ShopSeed::ShopSeed(int runs) : m_runs(runs), m_unitsPerModel(int(std::size(Models)), 0)
{
    m_step = firstDay().startOfDay(Qt::UTC).msecsTo(endDay().startOfDay(Qt::UTC)) / qMax(1, runs);
}

QDate ShopSeed::firstDay()
{
    return QDate(2016, 1, 4);
}

QDate ShopSeed::endDay() const
{
    return firstDay().addYears(10);
}

ShopSeed::Unit ShopSeed::newUnit()
{
    Unit unit;
    // The per-model counter numbers serials from 1, and the prefix is the model's first three
    // characters, so the 12th PSM-88 unit gets PSM-0000012.
    unit.model = int(m_random() % std::size(Models));
    const int number = ++m_unitsPerModel[unit.model];
    unit.serial = QByteArray(Models[unit.model]).left(3) + '-' + QByteArray::number(number).rightJustified(7, '0');
    unit.bench = int(m_random() % Benches);
    return unit;
}

bool ShopSeed::next(SeedRun *run)
{
    if (m_next >= m_runs)
        return false;
    const int i = m_next++;
    *run = SeedRun();
    Unit unit;
    // A draw below 110 of 1000, about 11%, makes a diagnostic when no retest is due and at least
    // one unit has been seen.
    const int draw = int(m_random() % 1000);
    // A due retest comes first. m_retests is sorted by due, so only its head needs checking, and
    // the retest keeps certification true.
    if (!m_retests.isEmpty() && m_retests.first().due <= i) {
        unit = m_retests.takeFirst().unit;
    } else if (draw < 110 && !m_recent.isEmpty()) {
        unit = m_recent.at(int(m_random() % m_recent.size()));
        run->certification = false;
    } else {
        unit = newUnit();
    }
    // Under 2000 units the list grows; after that a random slot is overwritten, so the list stops
    // growing while still taking in new units.
    if (m_recent.size() < 2000)
        m_recent << unit;
    else
        m_recent[int(m_random() % m_recent.size())] = unit;
    // Most retests are on the same bench, some are moved.
    const int bench = m_random() % 10 < 8 ? unit.bench : int(m_random() % Benches);
    // Run 42 becomes run-00000042, and bench index 6 becomes bench-07 on tester 5000-107.
    run->runId = "run-" + QByteArray::number(i).rightJustified(8, '0');
    run->bench = "bench-" + QByteArray::number(bench + 1).rightJustified(2, '0');
    run->testerSerial = "5000-" + QByteArray::number(101 + bench);
    // The start is i steps in plus up to half a step, so starts follow the order of i and never
    // cross into the next run's step.
    run->startedAt =
        firstDay().startOfDay(Qt::UTC).addMSecs(qint64(i) * m_step + qint64(m_random() % (m_step / 2 + 1)));
    run->model = Models[unit.model];
    run->manufacturer = Makers[unit.model % std::size(Makers)];
    run->serialNumber = unit.serial;
    run->agency = "Agency " + QByteArray::number(1 + int(m_random() % 12));
    fillChecks(run, unit);
    // Only certifications that ended Failed qualify, not cancelled or interrupted runs, and 8
    // draws in 10 of those queue a retest 5 to 2004 runs later on the bench this run used.
    // upper_bound places it after any retest with the same due.
    if (run->certification && run->outcome == RunOutcome::Failed && m_random() % 10 < 8) {
        // Repaired and certified again, a few hours to a few weeks later.
        Unit again = unit;
        again.bench = bench;
        const Retest retest{i + 5 + int(m_random() % 2000), again};
        const auto at = std::upper_bound(m_retests.begin(), m_retests.end(), retest.due,
                                         [](int due, const Retest &r) { return due < r.due; });
        m_retests.insert(at, retest);
    }
    return true;
}

void ShopSeed::fillChecks(SeedRun *run, const Unit &unit)
{
    const int stop = int(m_random() % 1000);
    // 3% cancelled and 0.5% interrupted part-way, after at least the first lap.
    run->outcome = stop < 30 ? RunOutcome::Cancelled : stop < 35 ? RunOutcome::Interrupted : RunOutcome::Passed;
    // A passed run has all 10 laps; a stopped one has 1 to 9.
    run->laps = run->outcome == RunOutcome::Passed ? Laps : 1 + int(m_random() % (Laps - 1));
    bool failedLaps[Checks][Laps] = {};
    for (int check = 0; check < Checks; ++check) {
        double perMille = FailurePerMille[check] * ModelFactor[unit.model];
        if (check == WorseCheck && run->bench.endsWith(QByteArray::number(WorseBench + 1).rightJustified(2, '0')))
            perMille *= 4;
        // The rate is tested in hundred-thousandths: 14.4 per mille gives a threshold of 1440, so
        // a draw under 1440 out of 100000 starts a fault.
        if (m_random() % 100000 >= quint64(perMille * 100))
            continue;
        // An intermittent fault: from some lap on, failing in about half the laps.
        const int from = int(m_random() % Laps);
        // The first failing lap can lie beyond the laps a stopped run reached, in which case that
        // run records no failure for the check.
        failedLaps[check][from] = true;
        for (int lap = from + 1; lap < Laps; ++lap)
            failedLaps[check][lap] = m_random() % 2 == 0;
    }
    run->checks.reserve(run->laps * Checks);
    QByteArray verbose, terse;
    for (int lap = 0; lap < run->laps; ++lap) {
        int lapFailures = 0;
        for (int check = 0; check < Checks; ++check) {
            const bool passed = !failedLaps[check][lap];
            run->checks << RecordedCheck{lap, 1002 + check, QString::fromLatin1(CheckNames[check]), passed};
            if (!passed) {
                ++lapFailures;
                verbose += "  " + QByteArray::number(1002 + check) + ' ' + CheckNames[check] + " ..... FAIL\r\n";
            }
        }
        run->failures += lapFailures;
        verbose += "Lap " + QByteArray::number(lap + 1) + ": " + QByteArray::number(Checks - lapFailures) +
                   " passed, " + QByteArray::number(lapFailures) + " failed\r\n";
    }
    for (int check = 0; check < Checks; ++check)
        terse += QByteArray::number(1002 + check) + ' ' + CheckNames[check] + " .......... " +
                 (std::any_of(failedLaps[check], failedLaps[check] + run->laps, [](bool f) { return f; }) ? "FAIL"
                                                                                                          : "Pass") +
                 "\r\n";
    // Only a run that was going to pass becomes Failed; cancelled and interrupted runs keep their
    // outcome whatever failed.
    if (run->outcome == RunOutcome::Passed && run->failures > 0)
        run->outcome = RunOutcome::Failed;
    run->verboseReport = "VEKO-5000 " + run->model + ' ' + run->serialNumber + "\r\n" + verbose;
    run->terseReport = terse;
    // Every complete first lap is the same set; only runs with failures need their own.
    if (!m_fullFirstLap)
        m_fullFirstLap = firstLapChecks(run->checks);
    // m_fullFirstLap is built from the first run's checks and given unchanged to every later run.
    run->firstLap = m_fullFirstLap;
    if (run->failures > 0)
        run->failed = failedChecks(run->checks);
}
