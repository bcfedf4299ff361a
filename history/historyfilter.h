#pragma once

#include "runrecord.h"

#include <QDate>
#include <QString>
#include <optional>

// What a search asks for; empty fields match everything. Dates are the bench's local calendar days, both
// ends included.
struct HistoryFilter
{
    QString serialPrefix; // matched without regard to case
    QString model;
    QString agency;
    QDate from;
    QDate to;
    std::optional<RunOutcome> outcome;
    int limit = 0; // 0: every match
};
