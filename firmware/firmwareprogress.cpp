/*
 * Keeps one installed progress receiver in a file-wide pointer and forwards reports to it. A
 * report is dropped when no receiver or callback is set, and the receiver must stay alive while it
 * is installed.
 */
#include "firmwareprogress.h"

namespace {
const FirmwareProgress *installed = nullptr;
}

void setFirmwareProgress(const FirmwareProgress *progress)
{
    installed = progress;
}

void reportFirmwareStatus(const char *text, bool repaintNow)
{
    if (installed && installed->status)
        installed->status(text, repaintNow);
}

void reportFirmwareBlocks(int blocksDone, int blocksTotal, qint64 msLeft)
{
    if (installed && installed->blocks)
        installed->blocks(blocksDone, blocksTotal, msLeft);
}

qint64 firmwareMsLeft(qint64 elapsedMs, int blocksDone, int blocksTotal)
{
    if (blocksDone <= 0 || blocksTotal < blocksDone || elapsedMs < 0)
        return -1;
    // The estimate is a linear extrapolation: 3 of 10 blocks done in 1500 ms gives 1500*7/3 = 3500
    // ms.
    return elapsedMs * (blocksTotal - blocksDone) / blocksDone;
}
