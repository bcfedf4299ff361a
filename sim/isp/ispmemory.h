#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <bitset>

// The memories the bootloader works on: 512 KiB flash in 30 sectors (0-15 of 4 KiB, 16-29 of 32 KiB),
// 32 KiB RAM at 0x10000000, and which sectors are prepared for an erase or a copy.
class IspMemory
{
public:
    static constexpr quint32 FlashSize = 0x80000;
    static constexpr quint32 RamStart = 0x10000000;
    static constexpr quint32 RamSize = 0x8000;
    static constexpr int SectorCount = 30;

    IspMemory();

    const QByteArray &flash() const { return m_flash; }
    bool inFlash(quint32 address, quint32 count) const;
    bool inRam(quint32 address, quint32 count) const;
    static int sectorOf(quint32 flashAddress);

    void prepare(int first, int last);
    bool isPrepared(int first, int last) const;
    void protect(int first, int last);
    void protectAll();

    void erase(int first, int last);
    void writeRam(quint32 address, const QByteArray &bytes);
    // Flash cells only go from 1 to 0: programming ANDs the RAM bytes into the flash.
    void program(quint32 flashAddress, quint32 ramAddress, quint32 count);
    // Offset of the first differing byte of two mapped ranges, or -1 when they are equal.
    qint64 firstMismatch(quint32 first, quint32 second, quint32 count) const;

private:
    char byteAt(quint32 address) const;

    QByteArray m_flash;
    QByteArray m_ram;
    std::bitset<SectorCount> m_prepared;
};
