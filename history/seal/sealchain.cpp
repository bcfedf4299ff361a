/*
 * Finds broken links in one bench's seal chain. A breadth-first walk starts at each chain start or
 * gap and derives every record's position from the record it names. Each derived position is then
 * compared with the record's stored position.
 */
#include "sealchain.h"

#include <QQueue>

QHash<QString, ChainFault> chainFaults(const QList<ChainLink> &links)
{
    QHash<QString, ChainFault> faults;
    QHash<QByteArray, qsizetype> byHash;
    QHash<QByteArray, QList<qsizetype>> following;
    for (qsizetype i = 0; i < links.size(); ++i) {
        byHash.insert(links.at(i).hash, i);
        following[links.at(i).previous] << i;
    }
    QList<qint64> derived(links.size(), 0);
    QQueue<qsizetype> walk;
    for (qsizetype i = 0; i < links.size(); ++i) {
        const ChainLink &link = links.at(i);
        if (link.previous.isEmpty()) {
            derived[i] = 1;
        } else if (!byHash.contains(link.previous)) {
            faults.insert(link.runId, ChainFault::MissingBefore);
            derived[i] = link.position;
        } else {
            continue;
        }
        walk.enqueue(i);
    }
    while (!walk.isEmpty()) {
        const qsizetype i = walk.dequeue();
        for (const qsizetype next : following.value(links.at(i).hash)) {
            // Records already derived are skipped. Records that no walk reaches keep 0, so they
            // differ from any nonzero stored position.
            if (derived[next] != 0)
                continue;
            derived[next] = derived[i] + 1;
            walk.enqueue(next);
        }
    }
    for (qsizetype i = 0; i < links.size(); ++i) {
        const ChainLink &link = links.at(i);
        if (derived[i] != link.position && !faults.contains(link.runId))
            faults.insert(link.runId, ChainFault::OutOfOrder);
    }
    return faults;
}
