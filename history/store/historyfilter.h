#pragma once

#include "history/record/runrecord.h"

#include <QDate>
#include <QString>
#include <optional>

// What a search or the shop's figures ask for; empty fields match everything. Dates are the bench's local
// calendar days, both ends included.
struct HistoryFilter
{
    QString serialPrefix; // matched without regard to case
    QString model;
    QString manufacturer;
    QString agency;
    QString bench;
    QString testerSerial;
    std::optional<bool> certification; // the test type
    QDate from;
    QDate to;
    std::optional<RunOutcome> outcome;
    std::optional<int> failedCheck; // runs in which the check of this command failed
    int limit = 0;                  // 0: every match
};
