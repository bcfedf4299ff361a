#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// One sealed record as its bench's chain sees it.
struct ChainLink
{
    QString runId;
    qint64 position = 0; // the place the record's columns give it
    QByteArray previous; // the hash it was chained to
    QByteArray hash;
};

enum class ChainFault {
    MissingBefore, // the record it was chained to is not there: deleted
    OutOfOrder     // the chain puts it elsewhere than its place says: moved, swapped, or a second record claims it
};

// The faults of one bench's chain, by run id; records the chain holds are not named. Positions are taken
// from the links: a chain's first record is at 1, each record one after the one it names; after a gap the
// record's own place is taken as it is, so that one deletion is named once.
QHash<QString, ChainFault> chainFaults(const QList<ChainLink> &links);
