/*
 * Models the bootloader's flash and RAM as two byte arrays and keeps a bitset of the sectors that
 * are prepared. The constructor fills flash with 0xFF, the erased state, and fills RAM with zeros.
 * sectorStart and sectorSize turn a sector number into its flash range, and sectorOf turns a flash
 * address back into its sector. prepare, protect, erase, writeRam and program write without any
 * bounds checks, so callers must first check addresses with inFlash or inRam and keep sector
 * numbers within 0 to SectorCount - 1.
 */
#include "ispmemory.h"

#include <algorithm>

namespace {

bool rangeInside(quint32 address, quint32 count, quint32 start, quint32 size)
{
    // The end is summed in 64 bits so it cannot wrap: address 0xFFFFFFF0 with count 0x20 would
    // give 0x10 in 32 bits and pass the check.
    return address >= start && quint64(address) + count <= quint64(start) + size;
}

quint32 sectorStart(int sector)
{
    // Sectors 16 and up are 32 KiB each and start after the first 64 KiB, so sector 17 begins at
    // 0x10000 + 0x8000 = 0x18000.
    return sector < 16 ? quint32(sector) * 0x1000 : 0x10000 + quint32(sector - 16) * 0x8000;
}

quint32 sectorSize(int sector)
{
    return sector < 16 ? 0x1000 : 0x8000;
}

} // namespace

IspMemory::IspMemory() : m_flash(FlashSize, char(0xFF)), m_ram(RamSize, 0) {}

bool IspMemory::inFlash(quint32 address, quint32 count) const
{
    return rangeInside(address, count, 0, FlashSize);
}

bool IspMemory::inRam(quint32 address, quint32 count) const
{
    return rangeInside(address, count, RamStart, RamSize);
}

int IspMemory::sectorOf(quint32 flashAddress)
{
    // This is the inverse of sectorStart: 0x18000 gives 16 + (0x8000 >> 15) = 17.
    return flashAddress < 0x10000 ? int(flashAddress >> 12) : 16 + int((flashAddress - 0x10000) >> 15);
}

void IspMemory::prepare(int first, int last)
{
    for (int s = first; s <= last; ++s)
        m_prepared.set(s);
}

bool IspMemory::isPrepared(int first, int last) const
{
    for (int s = first; s <= last; ++s) {
        if (!m_prepared.test(s))
            return false;
    }
    return true;
}

void IspMemory::protect(int first, int last)
{
    for (int s = first; s <= last; ++s)
        m_prepared.reset(s);
}

void IspMemory::protectAll()
{
    m_prepared.reset();
}

void IspMemory::erase(int first, int last)
{
    for (int s = first; s <= last; ++s)
        std::fill_n(m_flash.data() + sectorStart(s), sectorSize(s), char(0xFF));
}

void IspMemory::writeRam(quint32 address, const QByteArray &bytes)
{
    std::copy(bytes.cbegin(), bytes.cend(), m_ram.data() + (address - RamStart));
}

void IspMemory::program(quint32 flashAddress, quint32 ramAddress, quint32 count)
{
    char *flash = m_flash.data() + flashAddress;
    const char *ram = m_ram.constData() + (ramAddress - RamStart);
    for (quint32 i = 0; i < count; ++i)
        flash[i] = char(flash[i] & ram[i]);
}

qint64 IspMemory::firstMismatch(quint32 first, quint32 second, quint32 count) const
{
    for (quint32 i = 0; i < count; ++i) {
        // Both ranges go through byteAt, so either one may lie in flash or in RAM.
        if (byteAt(first + i) != byteAt(second + i))
            return i;
    }
    return -1;
}

char IspMemory::byteAt(quint32 address) const
{
    return address >= RamStart ? m_ram.at(address - RamStart) : m_flash.at(address);
}
