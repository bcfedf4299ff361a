/*
 * Drives a firmware update through the ISP bootloader. UpdateFirmwareFromFile reads the HEX file
 * into a file-wide image, checks it and sets its checksum word, then calls ProgramFirmwareImage.
 * ProgramFirmwareImage resets the microcontroller, runs synchronise, eraseSectors and
 * programBlocks, and programBlocks passes each 4 KiB block to sendBlock. Each step sends one
 * command line and waits for an expected reply; the first mismatch ends the update with that
 * step's FirmwareResult.
 */
#include "firmwareupdate.h"

#include "bootloadersession.h"
#include "bootloadertext.h"
#include "core/eventpump.h"
#include "firmwareimage.h"
#include "firmwareprogress.h"
#include "firmwareresult.h"
#include "flashsectors.h"
#include "intelhex.h"
#include "tester/bootloaderport.h"
#include "uuencode.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {
constexpr char CrystalKhz[] = "12000\r\n";
constexpr unsigned UnlockCode = 23130;
constexpr unsigned RamBuffer = 0x10000200; // 268435968, clear of the ISP's own RAM
constexpr unsigned BlockSize = 4096;
constexpr int LinesPerChecksum = 20;
constexpr char Success[] = "0\r\n";
constexpr char Ok[] = "OK\r\n";

// Fixed waits of the reset and erase sequence; the window is not serviced during them.
constexpr int ResetHoldMs = 300;
constexpr int BootStartMs = 500;
constexpr int EraseMs = 2000;
constexpr int RestartMs = 100;

// The image of the update in progress; it exists only inside UpdateFirmwareFromFile.
std::unique_ptr<uint8_t[]> FirmwareImage;
// Lowest starts above highest, so the default bounds count as an image without data and are
// refused by checkFirmwareImageRange.
uint32_t lowestAddress = 0xFFFFFFFF;
uint32_t highestAddress = 0;

void send(const char *text)
{
    WriteBootloaderBytes(text, static_cast<int>(std::strlen(text)));
}

// True only when expected arrives as a whole line after the text is sent.
bool exchange(const char *text, const char *expected)
{
    send(text);
    return WaitForBootloaderText(expected) == 0;
}

// One command line through a format, sent whole.
template <typename... Args> void sendFormatted(const char *format, Args... args)
{
    // Output longer than the buffer is cut off by snprintf, not overrun.
    char line[UuLineCapacity];
    std::snprintf(line, sizeof line, format, args...);
    send(line);
}

template <typename... Args> bool command(const char *expected, const char *format, Args... args)
{
    sendFormatted(format, args...);
    return WaitForBootloaderText(expected) == 0;
}

// One 4 KiB block through the RAM buffer: UU lines of 45 bytes with the byte sum after every 20 lines
// and after the last.
bool sendBlock(const uint8_t *block)
{
    char line[UuLineCapacity];
    unsigned position = 0;
    int lines = 0;
    uint32_t checksum = 0;
    while (true) {
        // Every line carries 45 bytes except the last one of a block. Since 4096 = 91*45 + 1, the
        // 92nd line carries a single byte.
        const unsigned count = position + UuMaxBytesPerLine > BlockSize ? BlockSize - position : UuMaxBytesPerLine;
        const int length = UuEncodeLine(block + position, static_cast<int>(count), line, &checksum);
        WriteBootloaderBytes(line, length);
        position += count;
        ++lines;
        if (lines < LinesPerChecksum && position < BlockSize)
            continue;
        if (!command(Ok, "%u\r\n", static_cast<unsigned>(checksum)))
            return false;
        eventPump().processEvents();
        if (position == BlockSize)
            return true;
        // Each checksum covers only the lines since the previous one, so the sum and the line
        // count restart here.
        checksum = 0;
        lines = 0;
    }
}

int synchronise()
{
    // The steps run in this order, and the || chain stops at the first failure: "?" answered by
    // "Synchronized", the echo answered by OK, the crystal line answered by OK, "A 0" answered by
    // 0, then the unlock answered by 0.
    if (!exchange("?", "Synchronized\r\n") || !exchange("Synchronized\r\n", Ok) || !exchange(CrystalKhz, Ok) ||
        !exchange("A 0\r\n", Success) || !command(Success, "U %u\r\n", UnlockCode))
        return FirmwareSyncFailed;
    return FirmwareProgrammed;
}

int eraseSectors(int first, int last)
{
    if (!command(Success, "P %d %d\r\n", first, last))
        return FirmwareEraseFailed;
    reportFirmwareStatus("Erasing FLASH ...", false);
    sendFormatted("E %d %d\r\n", first, last);
    // The erase reply is read only after this fixed wait, during which the window is not serviced.
    eventPump().sleep(EraseMs);
    return WaitForBootloaderText(Success) == 0 ? FirmwareProgrammed : FirmwareEraseFailed;
}

int programBlocks(const uint8_t *image, uint32_t lowest, uint32_t highest)
{
    // The first block is rounded down to 4 KiB. With lowest 0x1234 and highest 0x5000, firstBase
    // is 0x1000 and total is 0x4000/0x1000+1 = 5 blocks, 0x1000 to 0x5000.
    const uint32_t firstBase = lowest & ~(BlockSize - 1);
    const int total = static_cast<int>((highest - firstBase) / BlockSize) + 1;
    const qint64 startMs = eventPump().elapsedMs();
    reportFirmwareBlocks(0, total, -1);
    int done = 0;
    // For each block, the loop reserves the RAM buffer with W, sends the data, prepares the
    // block's sector and copies RAM to flash with C. The whole block is sent even past highest.
    for (uint32_t base = firstBase; base <= highest; base += BlockSize) {
        if (!command(Success, "W %u %u\r\n", RamBuffer, BlockSize))
            return FirmwareRamWriteFailed;
        eventPump().processEvents();
        if (!sendBlock(image + base))
            return FirmwareRamWriteFailed;
        const int sector = SectorOfAddress(base);
        if (!command(Success, "P %d %d\r\n", sector, sector) ||
            !command(Success, "C %u %u %u\r\n", static_cast<unsigned>(base), RamBuffer, BlockSize))
            return FirmwareCopyFailed;
        char status[64];
        std::snprintf(status, sizeof status, "Programming FLASH %u of %u", static_cast<unsigned>(base + BlockSize),
                      static_cast<unsigned>(highest));
        reportFirmwareStatus(status, true);
        ++done;
        // Elapsed time counts from before the first block, so each estimate includes every block
        // done so far.
        reportFirmwareBlocks(done, total, firmwareMsLeft(eventPump().elapsedMs() - startMs, done, total));
        eventPump().processEvents();
    }
    return FirmwareProgrammed;
}
} // namespace

int ProgramFirmwareImage()
{
    return ProgramFirmwareImage(FirmwareImage.get(), lowestAddress, highestAddress);
}

int ProgramFirmwareImage(const uint8_t *image, uint32_t lowest, uint32_t highest)
{
    // highest below FirmwareImageSize, which is a multiple of 4096, keeps every block read,
    // image+base up to base+4095, inside the image.
    if (!image || checkFirmwareImageRange(lowest, highest) != FirmwareProgrammed || highest >= FirmwareImageSize)
        return FirmwareFileCorrupt;
    // The session's destructor closes the port on every return after this point.
    const BootloaderSession port;
    if (!port.isOpen())
        return FirmwarePortFailed;
    reportFirmwareStatus("Resetting MCU to bootloader ...", true);
    // Reset into the bootloader: RTS is set and DTR held cleared for 300 ms. Stale input is then
    // purged, and DTR is set again with 500 ms for the bootloader to start.
    SetBootloaderRts();
    ClearBootloaderDtr();
    eventPump().sleep(ResetHoldMs);
    PurgeBootloaderPort();
    SetBootloaderDtr();
    eventPump().sleep(BootStartMs);

    reportFirmwareStatus("Synching baud rate ...", true);
    // Each stage runs only if the one before it returned FirmwareProgrammed.
    int result = synchronise();
    if (result == FirmwareProgrammed)
        result = eraseSectors(SectorOfAddress(lowest), SectorOfAddress(highest));
    if (result == FirmwareProgrammed)
        result = programBlocks(image, lowest, highest);
    if (result != FirmwareProgrammed)
        return result;

    // Restart into the new user code.
    ClearBootloaderRts();
    // Unlike the reset into the bootloader, this restart leaves RTS cleared.
    ClearBootloaderDtr();
    eventPump().sleep(RestartMs);
    SetBootloaderDtr();
    return FirmwareProgrammed;
}

int UpdateFirmwareFromFile(const char *fileName)
{
    // nothrow turns an allocation failure into FirmwareFileUnreadable instead of an exception.
    FirmwareImage.reset(new (std::nothrow) uint8_t[FirmwareImageSize]);
    if (!FirmwareImage)
        return FirmwareFileUnreadable;
    std::memset(FirmwareImage.get(), 0xFF, FirmwareImageSize);
    uint32_t startAddress = 0;
    // Note the argument order: the highest address comes before the lowest.
    const int read = ReadIntelHexFile(fileName, FirmwareImage.get(), FirmwareImageSize, &highestAddress, &lowestAddress,
                                      &startAddress);
    int result = FirmwareProgrammed;
    if (read == IntelHexUnopenable)
        result = FirmwareFileUnreadable;
    else if (read != IntelHexRead)
        result = FirmwareFileCorrupt;
    else
        result = checkFirmwareImageRange(lowestAddress, highestAddress);
    if (result == FirmwareProgrammed) {
        // The result is ignored, so an image not starting at 0 is programmed unchanged.
        applyUserCodeChecksum(FirmwareImage.get(), lowestAddress, highestAddress);
        result = ProgramFirmwareImage();
    }
    // The image and bounds are reset on every path, so ProgramFirmwareImage() afterwards refuses
    // without sending anything.
    FirmwareImage.reset();
    lowestAddress = 0xFFFFFFFF;
    highestAddress = 0;
    return result;
}
