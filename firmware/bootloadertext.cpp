#include "bootloadertext.h"

#include "core/eventpump.h"
#include "tester/bootloaderport.h"

namespace {
// A bootloader that never stops talking must not hold the window forever; no awaited line comes after
// more than a few echoed lines.
constexpr int MaxBytesPerWait = 4096;
} // namespace

int WaitForBootloaderText(const char *expected)
{
    if (!expected || !*expected)
        return -1;
    const char *position = expected;
    bool midLine = false;
    for (int count = 0; count < MaxBytesPerWait; ++count) {
        eventPump().processEvents();
        char byte = 0;
        if (ReadBootloaderBytes(&byte, 1) != 1)
            return -1;
        if (!midLine && byte == *position) {
            if (*++position == '\0')
                return 0;
            continue;
        }
        position = expected;
        midLine = byte != '\r' && byte != '\n';
    }
    return -1;
}
