/*
 * Bytes from the host go through feed() one at a time into receive(), which applies the silence
 * fault, autobaud and echo, and builds lines. handleLine() hands each complete line on by state:
 * the handshake, a command, or a W data or checksum line. handleCommand() splits the words and
 * applies the error fault. It runs G on its own; the other commands have their arguments parsed as
 * decimals and are run by runCommand(), which returns a code plus any extra lines. Erase and copy
 * protect their sectors again afterwards, so each of them needs a fresh P. Each armed flag is
 * cleared when its fault fires.
 */
#include "ispbootloader.h"

#include "ispreturncode.h"
#include "uudecode.h"

#include <algorithm>

namespace {

// Longer lines are cut; no valid command or UU line comes near this.
constexpr int MaxLineLength = 256;
// After this many data lines, a checksum line is expected even if bytes remain.
constexpr int LinesPerChecksum = 20;

QByteArray replyLine(const QByteArray &text)
{
    return text + "\r\n";
}
QByteArray replyLine(qint64 number)
{
    return replyLine(QByteArray::number(number));
}

bool isDecimal(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    return std::all_of(text.cbegin(), text.cend(), [](char c) { return c >= '0' && c <= '9'; });
}

bool parseNumbers(const QList<QByteArray> &words, QList<quint32> *numbers)
{
    // Starts at 1 so the command letter is skipped.
    for (int i = 1; i < words.size(); ++i) {
        bool ok = false;
        const quint32 value = words.at(i).toUInt(&ok, 10);
        // Both tests must pass: toUInt must succeed, and isDecimal allows nothing but digits.
        if (!ok || !isDecimal(words.at(i)))
            return false;
        numbers->append(value);
    }
    return true;
}

bool validSectorRange(quint32 first, quint32 last)
{
    // The values are unsigned, so the only failures are a reversed range such as "P 3 2" or a last
    // sector past the end.
    return first <= last && last < quint32(IspMemory::SectorCount);
}

} // namespace

IspBootloader::IspBootloader()
{
    reset();
}

void IspBootloader::reset()
{
    m_state = State::AwaitingQuestionMark;
    m_echo = true;
    m_unlocked = false;
    m_line.clear();
    m_bytesSinceReset = 0;
    m_commandCounts.clear();
    m_memory.protectAll();
    m_writeCount = 0;
    m_written = 0;
    m_writeSize = 0;
    m_pending.clear();
    m_pendingSum = 0;
    m_linesSinceChecksum = 0;
    m_dataLines = 0;
    m_checksums = 0;
    m_expectChecksum = false;
}

void IspBootloader::setFaults(const IspFaults &faults)
{
    m_faults = faults;
    // A fault is armed only when every position it needs is positive. Silence after bytes is armed
    // at 0 or more, and 0 silences the very first byte.
    m_resendArmed = faults.resendBlock > 0 && faults.resendChecksum > 0;
    m_errorArmed = faults.errorCommand != 0;
    m_silenceBytesArmed = faults.silenceAfterBytes >= 0;
    m_silenceLineArmed = faults.silenceBlock > 0 && faults.silenceLine > 0;
}

QByteArray IspBootloader::feed(const QByteArray &bytesFromHost)
{
    QByteArray reply;
    for (const char byte : bytesFromHost)
        receive(byte, &reply);
    return reply;
}

void IspBootloader::receive(char byte, QByteArray *reply)
{
    // The test comes before the count goes up. With silenceAfterBytes 3, bytes 1 to 3 are handled
    // and the fourth finds the count at 3 and goes silent.
    if (m_silenceBytesArmed && m_bytesSinceReset >= m_faults.silenceAfterBytes) {
        m_silenceBytesArmed = false;
        m_state = State::Silent;
    }
    ++m_bytesSinceReset;
    // Silent and Started drop bytes with no echo and no reply.
    if (m_state == State::Silent || m_state == State::Started)
        return;
    if (m_state == State::AwaitingQuestionMark) {
        // Autobaud: anything before the question mark is noise.
        if (byte == '?') {
            *reply += replyLine("Synchronized");
            m_state = State::AwaitingSynchronized;
        }
        return;
    }
    // Each byte is echoed as it arrives, so a command's echo comes before its answer in the reply.
    if (m_echo)
        reply->append(byte);
    if (byte != '\n') {
        // Bytes past the limit are dropped, but the line still ends at the next LF.
        if (m_line.size() < MaxLineLength)
            m_line.append(byte);
        return;
    }
    QByteArray line = m_line;
    m_line.clear();
    if (line.endsWith('\r'))
        line.chop(1);
    handleLine(line, reply);
}

void IspBootloader::handleLine(const QByteArray &line, QByteArray *reply)
{
    switch (m_state) {
    case State::AwaitingSynchronized:
        if (line == "Synchronized") {
            *reply += replyLine("OK");
            m_state = State::AwaitingCrystal;
        } else {
            // Any other line sends the handshake back to waiting for "?".
            m_state = State::AwaitingQuestionMark;
        }
        break;
    case State::AwaitingCrystal:
        // A non-decimal line gets no reply, and the crystal frequency is still awaited.
        if (isDecimal(line)) {
            *reply += replyLine("OK");
            m_state = State::Commands;
        }
        break;
    case State::Commands:
        handleCommand(line, reply);
        break;
    case State::RamData:
        if (m_expectChecksum)
            handleChecksum(line, reply);
        else
            handleDataLine(line);
        break;
    default:
        break;
    }
}

void IspBootloader::handleCommand(const QByteArray &line, QByteArray *reply)
{
    QList<QByteArray> words = line.split(' ');
    // Runs of spaces leave empty words, which are removed here.
    words.removeAll(QByteArray());
    if (words.isEmpty())
        return;
    // A first word such as "AB" is refused before it is counted.
    if (words.first().size() != 1) {
        *reply += replyLine(InvalidCommand);
        return;
    }
    const char letter = words.first().at(0);
    // The count goes up before any argument check, so a W with bad arguments still counts toward
    // errorOccurrence.
    const int occurrence = ++m_commandCounts[letter];
    if (m_errorArmed && letter == m_faults.errorCommand && occurrence == m_faults.errorOccurrence) {
        m_errorArmed = false;
        *reply += replyLine(m_faults.errorCode);
        return;
    }
    // G is handled before number parsing because its third word is T or A.
    if (letter == 'G') {
        *reply += replyLine(go(words));
        return;
    }
    QList<quint32> args;
    if (!parseNumbers(words, &args)) {
        *reply += replyLine(ParamError);
        return;
    }
    QByteArray extra;
    const int code = runCommand(letter, args, &extra);
    *reply += replyLine(code) + extra;
}

int IspBootloader::runCommand(char letter, const QList<quint32> &args, QByteArray *extra)
{
    switch (letter) {
    case 'A':
        // Only 0 (echo off) and 1 (echo on) are accepted.
        if (args.size() != 1 || args.first() > 1)
            return ParamError;
        m_echo = args.first() == 1;
        return CmdSuccess;
    case 'U':
        return unlock(args);
    case 'K':
        *extra = replyLine(1) + replyLine(4);
        return CmdSuccess;
    case 'J':
        *extra = replyLine(PartId);
        return CmdSuccess;
    case 'N':
        *extra = replyLine(1359217925) + replyLine(2013266142) + replyLine(1314018817) + replyLine(4026531857);
        return CmdSuccess;
    case 'P':
        return prepareSectors(args);
    case 'E':
        return eraseSectors(args);
    case 'W':
        return writeToRam(args);
    case 'C':
        return copyRamToFlash(args);
    case 'M':
        return compare(args, extra);
    default:
        return InvalidCommand;
    }
}

int IspBootloader::unlock(const QList<quint32> &args)
{
    if (args.size() != 1)
        return ParamError;
    if (args.first() != UnlockCode)
        return InvalidCode;
    m_unlocked = true;
    return CmdSuccess;
}

int IspBootloader::prepareSectors(const QList<quint32> &args)
{
    if (args.size() != 2)
        return ParamError;
    if (!validSectorRange(args.at(0), args.at(1)))
        return InvalidSector;
    m_memory.prepare(int(args.at(0)), int(args.at(1)));
    return CmdSuccess;
}

int IspBootloader::eraseSectors(const QList<quint32> &args)
{
    if (args.size() != 2)
        return ParamError;
    // Unlike P, erasing needs the U unlock.
    if (!m_unlocked)
        return CmdLocked;
    if (!validSectorRange(args.at(0), args.at(1)))
        return InvalidSector;
    const int first = int(args.at(0));
    const int last = int(args.at(1));
    if (!m_memory.isPrepared(first, last))
        return SectorNotPreparedForWriteOperation;
    m_memory.erase(first, last);
    // Protecting again after the erase means the next erase or copy on these sectors needs a new
    // P.
    m_memory.protect(first, last);
    return CmdSuccess;
}

int IspBootloader::writeToRam(const QList<quint32> &args)
{
    if (args.size() != 2)
        return ParamError;
    const quint32 address = args.at(0);
    const quint32 count = args.at(1);
    // An address of 6 gives AddrError, and a count of 10 gives CountError.
    if (address % 4 != 0)
        return AddrError;
    if (count == 0 || count % 4 != 0)
        return CountError;
    if (!m_memory.inRam(address, count))
        return AddrNotMapped;
    // Counts accepted W commands since reset; the resend and silence faults are compared with it.
    ++m_writeCount;
    m_writeAddress = address;
    m_writeSize = count;
    m_written = 0;
    m_pending.clear();
    m_pendingSum = 0;
    m_linesSinceChecksum = 0;
    m_dataLines = 0;
    m_checksums = 0;
    m_expectChecksum = false;
    // The lines that follow are data and checksums until all count bytes are stored.
    m_state = State::RamData;
    return CmdSuccess;
}

void IspBootloader::handleDataLine(const QByteArray &line)
{
    ++m_dataLines;
    if (m_silenceLineArmed && m_writeCount == m_faults.silenceBlock && m_dataLines == m_faults.silenceLine) {
        m_silenceLineArmed = false;
        m_state = State::Silent;
        return;
    }
    const QByteArray bytes = decodeUuLine(line);
    m_pending += bytes;
    for (const char byte : bytes)
        m_pendingSum += static_cast<unsigned char>(byte);
    ++m_linesSinceChecksum;
    // If each line decodes to 45 bytes and count is 100, the third line brings 135 bytes, and a
    // checksum line comes next.
    m_expectChecksum = m_linesSinceChecksum == LinesPerChecksum || m_written + m_pending.size() >= m_writeSize;
}

void IspBootloader::handleChecksum(const QByteArray &line, QByteArray *reply)
{
    ++m_checksums;
    bool ok = false;
    // A non-decimal line leaves ok false, so it is answered RESEND.
    const quint32 sum = isDecimal(line) ? line.toUInt(&ok, 10) : 0;
    bool accepted = ok && sum == m_pendingSum;
    // This fault forces RESEND even when the sum is right.
    if (m_resendArmed && m_writeCount == m_faults.resendBlock && m_checksums == m_faults.resendChecksum) {
        m_resendArmed = false;
        accepted = false;
    }
    if (accepted) {
        // Only the bytes still owed are stored. With size 100, 90 written and 45 pending, 10 bytes
        // are kept.
        const QByteArray bytes = m_pending.left(int(m_writeSize - m_written));
        m_memory.writeRam(m_writeAddress + m_written, bytes);
        m_written += quint32(bytes.size());
    }
    *reply += replyLine(accepted ? "OK" : "RESEND");
    // Pending data is dropped either way, so after RESEND the host must send those lines again.
    m_pending.clear();
    m_pendingSum = 0;
    m_linesSinceChecksum = 0;
    m_expectChecksum = false;
    // After a RESEND the state stays RamData and the next data lines are awaited.
    if (m_written >= m_writeSize)
        m_state = State::Commands;
}

int IspBootloader::copyRamToFlash(const QList<quint32> &args)
{
    if (args.size() != 3)
        return ParamError;
    if (!m_unlocked)
        return CmdLocked;
    const quint32 flashAddress = args.at(0);
    const quint32 ramAddress = args.at(1);
    const quint32 count = args.at(2);
    if (flashAddress % 256 != 0)
        return DstAddrError;
    if (ramAddress % 4 != 0)
        return SrcAddrError;
    if (count != 256 && count != 512 && count != 1024 && count != 4096)
        return CountError;
    if (!m_memory.inFlash(flashAddress, count))
        return DstAddrNotMapped;
    if (!m_memory.inRam(ramAddress, count))
        return SrcAddrNotMapped;
    const int first = IspMemory::sectorOf(flashAddress);
    // The last sector comes from the last byte, so a copy that crosses a sector boundary needs
    // both sectors prepared.
    const int last = IspMemory::sectorOf(flashAddress + count - 1);
    if (!m_memory.isPrepared(first, last))
        return SectorNotPreparedForWriteOperation;
    m_memory.program(flashAddress, ramAddress, count);
    m_memory.protect(first, last);
    return CmdSuccess;
}

int IspBootloader::compare(const QList<quint32> &args, QByteArray *extra)
{
    if (args.size() != 3)
        return ParamError;
    const quint32 first = args.at(0);
    const quint32 second = args.at(1);
    const quint32 count = args.at(2);
    if (first % 4 != 0)
        return SrcAddrError;
    if (second % 4 != 0)
        return DstAddrError;
    if (count == 0 || count % 4 != 0)
        return CountError;
    // Each of the two ranges may lie wholly in flash or wholly in RAM.
    if (!m_memory.inFlash(first, count) && !m_memory.inRam(first, count))
        return SrcAddrNotMapped;
    if (!m_memory.inFlash(second, count) && !m_memory.inRam(second, count))
        return DstAddrNotMapped;
    const qint64 mismatch = m_memory.firstMismatch(first, second, count);
    // A negative result means the ranges match; otherwise the offset follows the CompareError
    // line.
    if (mismatch < 0)
        return CmdSuccess;
    *extra = replyLine(mismatch);
    return CompareError;
}

int IspBootloader::go(const QList<QByteArray> &words)
{
    // G needs a decimal address followed by T or A as the mode.
    if (words.size() != 3 || (words.at(2) != "T" && words.at(2) != "A") || !isDecimal(words.at(1)))
        return ParamError;
    if (!m_unlocked)
        return CmdLocked;
    bool ok = false;
    const quint32 address = words.at(1).toUInt(&ok, 10);
    if (!ok || (!m_memory.inFlash(address, 1) && !m_memory.inRam(address, 1)))
        return AddrNotMapped;
    // From here every byte is ignored until reset().
    m_state = State::Started;
    return CmdSuccess;
}
