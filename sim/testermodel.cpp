/*
 * Simulates the tester firmware's line protocol with a simulated clock. receive() cuts host bytes
 * into LF-ended lines, and handleLine() and handleCommand() choose an answer. reply() queues each
 * answer line in m_pending with the time it falls due, and take() hands a line out once the clock
 * reaches that time. m_busyUntilMs chains replies, so a new reply starts only after the last line
 * of the one before it. After ">9999", when a bootloader is set, receive, take, nextDueMs,
 * setModemLines, connected and baudRate forward to it.
 */
#include "testermodel.h"

#include "checknames.h"

#include <algorithm>

namespace {
constexpr int MaxInputLine = 256;
const QByteArray LineEnd = QByteArrayLiteral("\r\n");
const QByteArray EndMarker = QByteArrayLiteral("%z");

bool isCheckCommand(int command)
{
    // Example: 2015 gives family 2 and check 15, so it is a check. 1001 gives check 1, which is a
    // power-down, not a check. 4005 falls outside the families.
    const int family = command / 1000;
    const int check = command % 1000;
    return family >= 1 && family <= 3 && check >= 2 && check <= 23;
}

bool isPowerDown(int command)
{
    return command == 1001 || command == 2001 || command == 3001;
}

// Commands are ">" and a decimal number; anything else is not a command.
int commandNumber(const QByteArray &line)
{
    // ">" plus one to five characters. ">abc" fails toInt and ">-5" fails the sign test, so both
    // give -1 and are answered as unknown.
    if (line.size() < 2 || line.size() > 6 || line.at(0) != '>')
        return -1;
    bool ok = false;
    const int number = line.mid(1).toInt(&ok);
    return ok && number >= 0 ? number : -1;
}

QByteArray unitReplyFor(const Scenario &s)
{
    // A scenario's own unitReply wins. Otherwise "CMU-212" has a fixed text and any other unit is
    // prefixed, for example unit "X1" gives "CMU2212-X1 unit detected".
    if (!s.unitReply.isEmpty())
        return s.unitReply;
    if (s.unit == "CMU-212")
        return QByteArrayLiteral("CMU-212 unit detected");
    return "CMU2212-" + s.unit + " unit detected";
}
} // namespace

TesterModel::TesterModel(Scenario scenario) : m_scenario(std::move(scenario)) {}

void TesterModel::setBootloader(std::unique_ptr<BytePeer> bootloader)
{
    m_bootloader = std::move(bootloader);
}

bool TesterModel::connected() const
{
    // After the handover the line is up only while both the firmware and the bootloader report it
    // connected.
    if (m_handedOver && m_bootloader)
        return m_connected && m_bootloader->connected();
    return m_connected;
}

int TesterModel::baudRate() const
{
    constexpr int FirmwareBaud = 57600;
    if (m_handedOver && m_bootloader)
        return m_bootloader->baudRate();
    return FirmwareBaud;
}

void TesterModel::setModemLines(bool rts, bool dtr, qint64 nowMs)
{
    if (m_handedOver && m_bootloader)
        m_bootloader->setModemLines(rts, dtr, nowMs);
}

void TesterModel::receive(const QByteArray &bytes, qint64 nowMs)
{
    if (!m_connected)
        return;
    for (int i = 0; i < bytes.size(); ++i) {
        if (m_handedOver && m_bootloader) {
            // The rest of the chunk, starting at this byte, goes to the bootloader unsplit. Bytes
            // that follow ">9999\n" in the same write reach the bootloader, because handleLine has
            // already set m_handedOver.
            m_bootloader->receive(bytes.mid(i), nowMs);
            return;
        }
        const char c = bytes.at(i);
        if (c != '\n') {
            // A host that never ends its line must not grow the buffer without bound.
            if (c != '\r' && m_input.size() < MaxInputLine)
                m_input.append(c);
            continue;
        }
        const QByteArray line = m_input;
        m_input.clear();
        handleLine(line, nowMs);
    }
}

QByteArray TesterModel::take(qint64 nowMs)
{
    QByteArray out;
    // Chunks are queued with rising due times, so draining from the front stops at the first chunk
    // not yet due.
    while (!m_pending.empty() && m_pending.front().dueMs <= nowMs) {
        out += m_pending.front().bytes;
        m_pending.pop_front();
    }
    // Bootloader output follows only once the firmware queue is empty, so "Entering ISP
    // bootloader" reaches the host before any bootloader bytes.
    if (m_pending.empty() && m_handedOver && m_bootloader)
        out += m_bootloader->take(nowMs);
    return out;
}

qint64 TesterModel::nextDueMs() const
{
    if (!m_pending.empty())
        return m_pending.front().dueMs;
    if (m_handedOver && m_bootloader)
        return m_bootloader->nextDueMs();
    return -1;
}

void TesterModel::handleLine(const QByteArray &line, qint64 nowMs)
{
    // Only reply() clears m_stalled, and a stalled model never reaches reply() again. After a
    // stall, every line is ignored, including "a" and the empty line.
    if (m_scenario.silent || m_stalled)
        return;
    if (line == "a") {
        abortCheck(nowMs);
        return;
    }
    if (line.isEmpty()) {
        reply(-1, {QByteArrayLiteral("VEKO-5000 ready")}, nowMs);
        return;
    }
    const int command = commandNumber(line);
    if (command < 0) {
        reply(-1, {"Unknown command " + line}, nowMs);
        return;
    }
    handleCommand(command, nowMs);
}

void TesterModel::handleCommand(int command, qint64 nowMs)
{
    // A disconnectCommand of 0 means none. Clearing m_pending drops any reply already queued, and
    // receive() ignores everything from now on.
    if (command == m_scenario.disconnectCommand && command != 0) {
        m_connected = false;
        m_pending.clear();
        return;
    }
    if (isCheckCommand(command)) {
        runCheck(command, nowMs);
        return;
    }
    switch (command) {
    case 9000:
        reply(command, {m_scenario.serialNumber}, nowMs);
        return;
    case 9001:
        reply(command, {m_scenario.calibrationDate}, nowMs);
        return;
    case 9002:
        reply(command, {m_scenario.firmwareVersion}, nowMs);
        return;
    case 1000:
        reply(command, {unitReplyFor(m_scenario)}, nowMs);
        return;
    case 9003:
    case 9004:
        reply(command, {"Test key: " + m_scenario.testKey}, nowMs);
        return;
    default:
        break;
    }
    if (isPowerDown(command)) {
        reply(command, {QByteArrayLiteral("Power removed from CMU")}, nowMs);
        return;
    }
    if (command == 9999) {
        reply(command, {QByteArrayLiteral("Entering ISP bootloader")}, nowMs);
        // Without a bootloader the reply is still sent, but the line stays with the firmware.
        m_handedOver = m_bootloader != nullptr;
        if (m_handedOver)
            m_bootloader->lineHandedOver(nowMs);
        return;
    }
    reply(command, {"Unknown command >" + QByteArray::number(command)}, nowMs);
}

// Power-down and bootloader replies are a single line; everything else closes with "%z".
void TesterModel::reply(int command, const QList<QByteArray> &lines, qint64 nowMs, int extraDelayMs, bool partOfCheck)
{
    QList<QByteArray> all = lines;
    // The end marker is added here, so it is counted among the lines the stall truncates.
    if (!isPowerDown(command) && command != 9999)
        all.append(EndMarker);
    bool stalls = false;
    if (command != 0 && command == m_scenario.stallCommand) {
        // The cap uses lines.size(), so the end marker is always cut off. Example: stallAfterLines
        // 1 on a two-line check sends only its first line.
        all = all.mid(0, std::min<qsizetype>(m_scenario.stallAfterLines, lines.size()));
        stalls = true;
    }
    // Example: now 100, busy until 250, replyDelayMs 20, extraDelayMs 0. The first line falls due
    // at 270, and with lineDelayMs 5 the next falls due at 275. Garbage shares the first line's
    // time and is queued ahead of it.
    qint64 due = std::max(nowMs, m_busyUntilMs) + m_scenario.replyDelayMs + extraDelayMs;
    // An empty garbageCommands list puts the garbage before every reply.
    const bool garbageHere = m_scenario.garbageCommands.isEmpty() || m_scenario.garbageCommands.contains(command);
    if (!m_scenario.garbage.isEmpty() && garbageHere)
        m_pending.push_back({due, m_scenario.garbage, partOfCheck});
    for (int i = 0; i < all.size(); ++i) {
        if (i > 0)
            due += m_scenario.lineDelayMs;
        m_pending.push_back({due, all.at(i) + LineEnd, partOfCheck});
    }
    m_busyUntilMs = due;
    m_stalled = stalls;
}

void TesterModel::runCheck(int command, qint64 nowMs)
{
    const auto script = m_scenario.checks.constFind(command);
    // A check's own delayMs is added to the scenario-wide checkDelayMs. Unscripted checks get only
    // the scenario-wide delay.
    const int delay = m_scenario.checkDelayMs + (script != m_scenario.checks.cend() ? script->delayMs : 0);
    reply(command, checkLines(command), nowMs, delay, true);
}

QList<QByteArray> TesterModel::checkLines(int command) const
{
    const auto script = m_scenario.checks.constFind(command);
    if (script != m_scenario.checks.cend() && !script->lines.isEmpty())
        return script->lines;
    // An unscripted check, or a script with no lines, gets a heading line and a Pass line, or a
    // Fail line when the scenario lists the command among its failures.
    const QByteArray name = simulatedCheckName(command % 1000);
    QList<QByteArray> lines{"%r" + name + " Test"};
    if (m_scenario.failures.contains(command))
        lines.append("%r   " + name + ": response out of limits   Fail**");
    else
        lines.append("%r   " + name + ": response within limits   Pass");
    return lines;
}

// "a" ends the running check: what it had still to say is never sent.
void TesterModel::abortCheck(qint64 nowMs)
{
    m_pending.erase(
        std::remove_if(m_pending.begin(), m_pending.end(), [](const Chunk &chunk) { return chunk.partOfCheck; }),
        m_pending.end());
    // The next reply then queues right after whatever non-check output is left, or from now when
    // nothing is left.
    m_busyUntilMs = m_pending.empty() ? nowMs : m_pending.back().dueMs;
}
