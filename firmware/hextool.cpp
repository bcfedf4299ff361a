// veko5000-hex FILE.hex OUT.bin: reads FILE.hex into the tester's 512 KiB flash image and writes the bytes
// from its lowest to its highest address to OUT.bin. The exit code is the reader's result (0 read,
// 1 corrupt, 2 cannot be opened); OUT.bin is written only on 0. 64: wrong arguments, 74: OUT.bin not written.
#include "firmwareimage.h"
#include "intelhex.h"

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int UsageError = 64;
constexpr int OutputError = 74;

struct FileCloser
{
    void operator()(std::FILE *file) const { std::fclose(file); }
};

bool writeRange(const char *fileName, const uint8_t *bytes, size_t size)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(fileName, "wb"));
    if (!file)
        return false;
    if (size > 0 && std::fwrite(bytes, 1, size, file.get()) != size)
        return false;
    return std::fclose(file.release()) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: veko5000-hex FILE.hex OUT.bin\n");
        return UsageError;
    }
    std::vector<uint8_t> image(FirmwareImageSize, 0xFF);
    uint32_t highest = 0;
    uint32_t lowest = 0;
    const int result = ReadIntelHexFile(argv[1], image.data(), FirmwareImageSize, &highest, &lowest, nullptr);
    if (result == IntelHexUnopenable) {
        std::fprintf(stderr, "veko5000-hex: cannot open %s\n", argv[1]);
        return result;
    }
    if (result != IntelHexRead) {
        std::fprintf(stderr, "veko5000-hex: %s is corrupt or has no end record\n", argv[1]);
        return result;
    }
    const size_t size = lowest <= highest ? size_t(highest - lowest) + 1 : 0;
    if (!writeRange(argv[2], image.data() + (size ? lowest : 0), size)) {
        std::fprintf(stderr, "veko5000-hex: cannot write %s\n", argv[2]);
        return OutputError;
    }
    if (size)
        std::printf("lowest 0x%05" PRIX32 " highest 0x%05" PRIX32 "\n", lowest, highest);
    else
        std::printf("no data\n");
    return result;
}
