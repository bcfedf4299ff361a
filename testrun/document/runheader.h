#pragma once

#include <QString>

// What the 21-line header of a report shows: the unit's identity as entered, the tester as identified,
// the program's version caption and the start time formatted for that report.
struct RunHeader
{
    bool certification = true;
    QString model;
    QString manufacturer;
    QString serialNumber;
    QString agency;
    QString location;
    QString testedBy;
    QString notes1;
    QString notes2;
    QString testerSerialNumber;
    QString testerFirmwareVersion;
    QString softwareVersion;
    QString startTime;
};
