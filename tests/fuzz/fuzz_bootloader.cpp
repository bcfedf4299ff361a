// Any bytes as the bootloader's replies while a small image is programmed: the whole procedure reads
// them as it would from the chip. It must end with one of its results, close the port and never wait
// on more than the bytes it was given. The image is read and prepared once, as UpdateFirmwareFromFile
// prepares it; only the replies change from one input to the next.
#include "bytesdriver.h"
#include "firmware/firmwareimage.h"
#include "firmware/firmwareresult.h"
#include "firmware/firmwareupdate.h"
#include "firmware/intelhex.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
std::vector<uint8_t> image(FirmwareImageSize, 0xFF);
uint32_t lowest = 0xFFFFFFFF;
uint32_t highest = 0;

// Two records at 0 and one in the second sector, so the procedure erases and writes more than one block.
const char HexImage[] = ":10000000000102030405060708090A0B0C0D0E0F78\n"
                        ":10100000101112131415161718191A1B1C1D1E1F68\n"
                        ":00000001FF\n";
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    char text[sizeof HexImage];
    std::memcpy(text, HexImage, sizeof text);
    std::FILE *file = fmemopen(text, std::strlen(text), "r");
    if (!file)
        std::abort();
    const int read = readIntelHexStream(file, image.data(), FirmwareImageSize, &highest, &lowest, nullptr);
    std::fclose(file);
    if (read != IntelHexRead || checkFirmwareImageRange(lowest, highest) != FirmwareProgrammed ||
        !applyUserCodeChecksum(image.data(), lowest, highest))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    InstantPump pump;
    ScopedEventPump scopedPump(&pump);
    BytesDriver driver(data, size);
    setFtdiDriver(&driver);
    const int result = ProgramFirmwareImage(image.data(), lowest, highest);
    setFtdiDriver(nullptr);
    if (result > FirmwareProgrammed || result < -7)
        std::abort();
    return 0;
}
