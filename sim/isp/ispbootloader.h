#pragma once

#include "ispfaults.h"
#include "ispmemory.h"

#include <QByteArray>
#include <QHash>
#include <QList>

// The tester microcontroller's serial ISP bootloader (an LPC1768) as a pure model: feed() takes the bytes
// the host sent and returns the bytes the bootloader answers; nothing here does I/O or waits.
//
// After reset() it waits for "?" and answers "Synchronized"; the host's "Synchronized" and the crystal
// frequency in kHz are each answered "OK". From then on every received byte is echoed until the command
// "A 0" (whose own line is still echoed). Lines end in LF (a CR before it is dropped); every reply line ends
// in CR LF. Commands: A, U 23130, K, J, N, P, E, W, C, M, G, each answered with a return code line
// (ispreturncode.h) and, for K, J, N and a failed M, further lines. W takes UU lines with a decimal byte sum
// after every 20 lines and after the last, answered "OK" or "RESEND". Flash persists across resets.
class IspBootloader
{
public:
    static constexpr quint32 PartId = 637615927; // LPC1768
    static constexpr quint32 UnlockCode = 23130;

    IspBootloader();

    // As after a reset into the bootloader: not synchronised, echo on, locked, no sector prepared.
    void reset();
    // Arms the given faults (see IspFaults); an empty IspFaults clears them.
    void setFaults(const IspFaults &faults);
    QByteArray feed(const QByteArray &bytesFromHost);

    // The 512 KiB flash; 0xFF where erased.
    const QByteArray &flash() const { return m_memory.flash(); }
    // True once G has left the bootloader; it then ignores everything until reset().
    bool userCodeStarted() const { return m_state == State::Started; }

private:
    enum class State {
        AwaitingQuestionMark,
        AwaitingSynchronized,
        AwaitingCrystal,
        Commands,
        RamData,
        Started,
        Silent
    };

    void receive(char byte, QByteArray *reply);
    void handleLine(const QByteArray &line, QByteArray *reply);
    void handleCommand(const QByteArray &line, QByteArray *reply);
    void handleDataLine(const QByteArray &line);
    void handleChecksum(const QByteArray &line, QByteArray *reply);
    int runCommand(char letter, const QList<quint32> &args, QByteArray *extra);
    int unlock(const QList<quint32> &args);
    int prepareSectors(const QList<quint32> &args);
    int eraseSectors(const QList<quint32> &args);
    int writeToRam(const QList<quint32> &args);
    int copyRamToFlash(const QList<quint32> &args);
    int compare(const QList<quint32> &args, QByteArray *extra);
    int go(const QList<QByteArray> &words);

    IspMemory m_memory;
    IspFaults m_faults;
    bool m_resendArmed = false;
    bool m_errorArmed = false;
    bool m_silenceBytesArmed = false;
    bool m_silenceLineArmed = false;

    State m_state = State::AwaitingQuestionMark;
    bool m_echo = true;
    bool m_unlocked = false;
    QByteArray m_line;
    qint64 m_bytesSinceReset = 0;
    QHash<char, int> m_commandCounts;

    // The W command in progress.
    int m_writeCount = 0;
    quint32 m_writeAddress = 0;
    quint32 m_writeSize = 0;
    quint32 m_written = 0;
    QByteArray m_pending;
    quint32 m_pendingSum = 0;
    int m_linesSinceChecksum = 0;
    int m_dataLines = 0;
    int m_checksums = 0;
    bool m_expectChecksum = false;
};
