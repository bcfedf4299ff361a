// Any bytes as a `*.device` file of the virtual-device folder, which any local program may write. An
// accepted description always names a serial device and a serving process that can exist.
#include "tester/virtualdevicefile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<VirtualDeviceEntry> entry =
        parseVirtualDeviceFile(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!entry)
        return 0;
    if (entry->tty.isEmpty() || entry->pid < 0)
        std::abort();
    return 0;
}
