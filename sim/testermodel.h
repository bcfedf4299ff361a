#pragma once

#include "bytepeer.h"
#include "scenario.h"

#include <deque>
#include <memory>

// The tester's firmware as the program sees it: line commands in, CR LF terminated reply lines out, timed
// by the scenario's delays. After ">9999" the line belongs to the bootloader peer, when one is installed.
class TesterModel : public BytePeer
{
public:
    explicit TesterModel(Scenario scenario = Scenario());

    void setBootloader(std::unique_ptr<BytePeer> bootloader);
    BytePeer *bootloader() const { return m_bootloader.get(); }
    const Scenario &scenario() const { return m_scenario; }

    void receive(const QByteArray &bytes, qint64 nowMs) override;
    QByteArray take(qint64 nowMs) override;
    qint64 nextDueMs() const override;
    void setModemLines(bool rts, bool dtr, qint64 nowMs) override;
    bool connected() const override;
    // 57600 baud until the line is handed to the bootloader, then the bootloader's rate.
    int baudRate() const override;

private:
    struct Chunk
    {
        qint64 dueMs;
        QByteArray bytes;
        bool partOfCheck;
    };

    void handleLine(const QByteArray &line, qint64 nowMs);
    void handleCommand(int command, qint64 nowMs);
    void reply(int command, const QList<QByteArray> &lines, qint64 nowMs, int extraDelayMs = 0,
               bool partOfCheck = false);
    void runCheck(int command, qint64 nowMs);
    void abortCheck(qint64 nowMs);
    QList<QByteArray> checkLines(int command) const;

    Scenario m_scenario;
    std::deque<Chunk> m_pending;
    QByteArray m_input;
    qint64 m_busyUntilMs = 0;
    bool m_stalled = false;
    bool m_connected = true;
    bool m_handedOver = false;
    std::unique_ptr<BytePeer> m_bootloader;
};
