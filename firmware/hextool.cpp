// veko5000-hex FILE.hex OUT.bin: reads FILE.hex into the tester's 512 KiB flash image and writes the bytes
// from its lowest to its highest address to OUT.bin. Exit codes as the project's other tools: 0 written, 1 the
// HEX file is corrupt or cannot be opened or OUT.bin cannot be written (the reason is printed), 2 wrong arguments.
// OUT.bin is written only when the whole file was read.
// Plain C++ with no Qt, so a start costs no more than the loader's work; --help and --version read as the Qt
// programs' do.
#include "firmwareimage.h"
#include "intelhex.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Failure = 1;
constexpr int UsageError = 2;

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

const char *const Usage = "Usage: veko5000-hex [options] FILE.hex OUT.bin\n"
                          "Reads an Intel HEX file into the tester's 512 KiB flash image and writes its bytes\n"
                          "from the lowest to the highest address.\n"
                          "Exit status: 0 written; 1 corrupt, unreadable or not written; 2 wrong arguments.\n"
                          "\n"
                          "Options:\n"
                          "  -h, --help     Displays help on commandline options.\n"
                          "  -v, --version  Displays version information.\n"
                          "\n"
                          "Arguments:\n"
                          "  FILE.hex       Intel HEX file to read.\n"
                          "  OUT.bin        Binary file to write.\n";

int usageError(const std::string &message)
{
    std::fprintf(stderr, "veko5000-hex: %s\n\n%s", message.c_str(), Usage);
    return UsageError;
}

bool is(const char *argument, const char *shortName, const char *longName)
{
    return std::strcmp(argument, shortName) == 0 || std::strcmp(argument, longName) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<const char *> files;
    for (int i = 1; i < argc; ++i) {
        if (is(argv[i], "-h", "--help")) {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (is(argv[i], "-v", "--version")) {
            std::printf("veko5000-hex %s\n", VEKO_VERSION);
            return 0;
        }
        if (argv[i][0] == '-' && argv[i][1] != '\0')
            return usageError(std::string("Unknown option '") + argv[i] + "'.");
        files.push_back(argv[i]);
    }
    if (files.size() != 2)
        return usageError("Two file arguments are needed.");
    const char *const hexFile = files[0];
    const char *const outFile = files[1];
    std::vector<uint8_t> image(FirmwareImageSize, 0xFF);
    uint32_t highest = 0;
    uint32_t lowest = 0;
    const int result = ReadIntelHexFile(hexFile, image.data(), FirmwareImageSize, &highest, &lowest, nullptr);
    if (result == IntelHexUnopenable) {
        std::fprintf(stderr, "veko5000-hex: cannot open %s\n", hexFile);
        return Failure;
    }
    if (result != IntelHexRead) {
        std::fprintf(stderr, "veko5000-hex: %s is corrupt or has no end record\n", hexFile);
        return Failure;
    }
    const size_t size = lowest <= highest ? size_t(highest - lowest) + 1 : 0;
    if (!writeRange(outFile, image.data() + (size ? lowest : 0), size)) {
        std::fprintf(stderr, "veko5000-hex: cannot write %s\n", outFile);
        return Failure;
    }
    if (size)
        std::printf("lowest 0x%05" PRIX32 " highest 0x%05" PRIX32 "\n", lowest, highest);
    else
        std::printf("no data\n");
    return 0;
}
