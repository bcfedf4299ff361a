/*
 * Loads Intel HEX text into a caller's byte image. Each line comes from HexLineReader, and
 * decodeRecord checks its fields and checksum. readIntelHexStream then applies the record, keeping
 * the segment and linear bases that later data records add to their 16-bit addresses. Reading
 * stops at the end record, which alone gives success, or at the first bad line, unknown type or
 * wrong-sized address record.
 */
#include "intelhex.h"

#include "hexfields.h"
#include "hexlinereader.h"

#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int LineCapacity = 1024;
// A line this long (its line feed counted) may have been cut by the buffer: the file is refused.
constexpr int LineTooLong = LineCapacity - 1;

enum RecordType : uint8_t {
    DataRecord = 0x00,
    EndOfFileRecord = 0x01,
    ExtendedSegmentAddressRecord = 0x02,
    StartSegmentAddressRecord = 0x03,
    ExtendedLinearAddressRecord = 0x04,
    StartLinearAddressRecord = 0x05,
};

struct Record
{
    uint8_t count = 0;
    uint16_t address = 0;
    uint8_t type = 0;
    uint8_t data[256];
};

// Decodes the fields after the colon; false on a non-hex digit or a wrong checksum.
bool decodeRecord(const char *text, Record *record)
{
    uint8_t checksum = 0;
    uint8_t address[2];
    if (DecodeHexFields(text, &record->count, 1, 1, &checksum) != 1)
        return false;
    text += 2;
    if (DecodeHexFields(text, address, 1, 2, &checksum) != 2)
        return false;
    // The address field arrives high byte first, and width-1 decoding keeps the bytes in text
    // order.
    record->address = uint16_t(address[0] << 8 | address[1]);
    text += 4;
    if (DecodeHexFields(text, &record->type, 1, 1, &checksum) != 1)
        return false;
    text += 2;
    if (record->count > 0 && DecodeHexFields(text, record->data, 1, record->count, &checksum) != record->count)
        return false;
    text += 2 * record->count;
    if (DecodeHexFields(text, nullptr, 1, 1, &checksum) != 1)
        return false;
    // Every byte, the final checksum byte included, is summed modulo 256, so a valid record sums
    // to zero: for 00 0000 01 FF, 0x01 + 0xFF = 0x100 wraps to 0.
    return checksum == 0;
}

uint32_t bigEndian16(const uint8_t *data)
{
    return uint32_t(data[0]) << 8 | data[1];
}

struct FileCloser
{
    void operator()(std::FILE *file) const { std::fclose(file); }
};
using FilePointer = std::unique_ptr<std::FILE, FileCloser>;

// Opens only regular files: a directory would read as an empty, corrupt file and a FIFO could block.
FilePointer openRegularFile(const char *fileName)
{
    // O_NONBLOCK keeps open() from waiting for a writer on a FIFO, and the type is then checked on
    // the opened descriptor itself.
    const int fd = ::open(fileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    // On success the FILE owns the descriptor and fclose releases it; only a failed fdopen needs
    // the explicit close.
    FilePointer file(::fdopen(fd, "rb"));
    if (!file)
        ::close(fd);
    return file;
}

} // namespace

int readIntelHexStream(std::FILE *file, uint8_t *image, uint32_t imageSize, uint32_t *highest, uint32_t *lowest,
                       uint32_t *startAddress)
{
    *highest = 0;
    *lowest = 0xFFFFFFFF;
    uint32_t segmentBase = 0;
    uint32_t linearBase = 0;
    bool endRecord = false;
    HexLineReader reader(file);
    char line[LineCapacity];
    Record record;

    while (!endRecord) {
        const int length = reader.readLine(line, LineCapacity);
        // A line of 1023 characters or more may have been cut at the buffer size, and leaving here
        // without an end record makes the result corrupt.
        if (length == 0 || length >= LineTooLong)
            break;
        // Blank lines are skipped; a line starting with a lone CR also counts as blank.
        if (line[0] == '\r' || line[0] == '\n')
            continue;
        if (line[0] != ':' || !decodeRecord(line + 1, &record))
            break;

        bool accepted = true;
        switch (record.type) {
        case DataRecord: {
            if (record.count == 0)
                break;
            // Example: after an 04 record holding 0007, linearBase is 0x70000, so 16 bytes at
            // 0x1234 land at 0x71234 to 0x71243. The 64-bit sum keeps an address near 0xFFFFFFFF
            // from wrapping past the bound.
            const uint32_t address = record.address + linearBase + segmentBase;
            if (uint64_t(address) + record.count > imageSize)
                break;
            if (address < *lowest)
                *lowest = address;
            if (address + record.count - 1 > *highest)
                *highest = address + record.count - 1;
            std::memcpy(image + address, record.data, record.count);
            break;
        }
        case EndOfFileRecord:
            endRecord = true;
            break;
        case ExtendedSegmentAddressRecord:
            // The base is the 16-bit value times 16, so 0x1000 gives 0x10000, and it is added
            // together with any linear base.
            accepted = record.count == 2;
            if (accepted)
                segmentBase = bigEndian16(record.data) * 16;
            break;
        case StartSegmentAddressRecord:
            accepted = record.count == 4;
            if (accepted && startAddress)
                *startAddress = bigEndian16(record.data) << 16 | bigEndian16(record.data + 2);
            break;
        case ExtendedLinearAddressRecord:
            accepted = record.count == 2;
            if (accepted)
                linearBase = bigEndian16(record.data) << 16;
            break;
        // A start linear address record is accepted at any length, and its value is ignored.
        case StartLinearAddressRecord:
            break;
        default:
            accepted = false;
        }
        if (!accepted)
            break;
    }
    return endRecord ? IntelHexRead : IntelHexCorrupt;
}

int ReadIntelHexFile(const char *fileName, uint8_t *image, uint32_t imageSize, uint32_t *highest, uint32_t *lowest,
                     uint32_t *startAddress)
{
    *highest = 0;
    *lowest = 0xFFFFFFFF;
    const FilePointer file = openRegularFile(fileName);
    if (!file)
        return IntelHexUnopenable;
    return readIntelHexStream(file.get(), image, imageSize, highest, lowest, startAddress);
}
