#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What the command line of veko5000-run asks for. Unset fields come from the program folder's settings.
struct RunOptions
{
    QString folder; // empty: the program folder
    QString model;  // "CMU2212-LV", "CMU2212-HV" or "CMU-212"
    QString serialNumber;
    std::optional<QString> manufacturer;
    std::optional<QString> agency;
    std::optional<QString> location;
    std::optional<QString> testedBy;
    std::optional<QString> notes1;
    std::optional<QString> notes2;
    QString laps = QStringLiteral("1");
    // Diagnostics with these checks (2 to 23) ticked; nothing: Certification.
    std::optional<QList<int>> diagnostics;
    bool cabinetKey = false;
    bool pdf = false;
    bool keyInserted = false;
};

// Reads the options into *options. Returns the exit code when the command line has been answered (--help,
// --version, a usage error: 2), nothing when the run goes ahead.
std::optional<int> readRunOptions(const QStringList &arguments, RunOptions *options);
