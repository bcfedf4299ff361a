// Any bytes as the bootloader's replies while a small image is programmed: the whole procedure reads
// them as it would from the chip. It must end with one of its results, close the port and never wait
// on more than the bytes it was given.
#include "bytesdriver.h"
#include "firmwareresult.h"
#include "firmwareupdate.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstdlib>

namespace {
QByteArray hexFile;

// Two records at 0 and one in the second sector, so the procedure erases and writes more than one block.
const char HexImage[] = ":10000000000102030405060708090A0B0C0D0E0F78\n"
                        ":10100000101112131415161718191A1B1C1D1E1F68\n"
                        ":00000001FF\n";
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    hexFile = QFile::encodeName(QDir::tempPath() + QStringLiteral("/fuzz_bootloader_raz_idu.hex"));
    QFile file(QString::fromLocal8Bit(hexFile));
    if (!file.open(QIODevice::WriteOnly) || file.write(HexImage) < 0)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    InstantPump pump;
    ScopedEventPump scopedPump(&pump);
    BytesDriver driver(data, size);
    setFtdiDriver(&driver);
    const int result = UpdateFirmwareFromFile(hexFile.constData());
    setFtdiDriver(nullptr);
    if (result > FirmwareProgrammed || result < -7)
        std::abort();
    return 0;
}
