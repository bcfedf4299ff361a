#pragma once

#include <QtGlobal>

#include <functional>

// Where the programming procedure tells what it is doing; the firmware panel shows it. Either callback
// may be empty.
struct FirmwareProgress
{
    // A status text; repaintNow asks for it to be shown before the procedure goes on.
    std::function<void(const char *text, bool repaintNow)> status;
    // blocksDone of blocksTotal 4 KiB blocks are in flash; msLeft is the estimate, -1 before the first.
    std::function<void(int blocksDone, int blocksTotal, qint64 msLeft)> blocks;
};

// Installs the receiver of progress reports; nullptr drops them. The caller keeps ownership.
void setFirmwareProgress(const FirmwareProgress *progress);
void reportFirmwareStatus(const char *text, bool repaintNow);
void reportFirmwareBlocks(int blocksDone, int blocksTotal, qint64 msLeft);

// Time left when blocksDone of blocksTotal blocks took elapsedMs, at the pace so far; -1 before the first.
qint64 firmwareMsLeft(qint64 elapsedMs, int blocksDone, int blocksTotal);
