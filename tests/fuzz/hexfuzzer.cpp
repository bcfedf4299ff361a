// libFuzzer target: any bytes as an Intel HEX file. The image is a heap block of exactly its size, so a
// write past it is caught by AddressSanitizer; the address outputs must stay consistent with the image.
#include "firmware/intelhex.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
// Reachable past its end with a linear base of 1 and a record address near 0x100.
constexpr uint32_t ImageSize = 0x10100;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static std::vector<uint8_t> image(ImageSize, 0xFF);
    if (size == 0)
        return 0;
    std::FILE *file = ::fmemopen(const_cast<uint8_t *>(data), size, "rb");
    if (!file)
        return 0;
    uint32_t highest = 1;
    uint32_t lowest = 1;
    uint32_t start = 0;
    const int result = readIntelHexStream(file, image.data(), ImageSize, &highest, &lowest, &start);
    std::fclose(file);

    if (result != IntelHexRead && result != IntelHexCorrupt)
        std::abort();
    if (lowest <= highest ? highest >= ImageSize : (lowest != 0xFFFFFFFF || highest != 0))
        std::abort();
    return 0;
}
