#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantList>

class QSqlDatabase;

// The peer of the shop's figures: the same figures for a period by plain statements over the runs and every
// verdict, without the check sets; one row per week, per check, per bench and check.
struct PlainFigures
{
    int unitsCertified = 0;
    QList<QVariantList> pareto;  // command, runs failed, failed verdicts
    QList<QVariantList> benches; // bench, command, runs, failed runs
};

bool plainYield(QSqlDatabase &db, bool postgres, const QDate &from, const QDate &to, PlainFigures *figures);
bool plainPareto(QSqlDatabase &db, const QDate &from, const QDate &to, PlainFigures *figures);
bool plainBenches(QSqlDatabase &db, const QDate &from, const QDate &to, PlainFigures *figures);
