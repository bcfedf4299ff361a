#pragma once

#include "bytepeer.h"

#include <QByteArray>
#include <QString>

#include <csignal>

// Serves a byte peer on a pseudo-terminal in real time: the program opens the terminal's other end as a
// virtual device. The server keeps that end open itself too, so a client closing it does not hang up
// the line for the next one.
class PtyServer
{
public:
    enum class End { Stopped, Disconnected, Failed };

    PtyServer() = default;
    ~PtyServer();
    PtyServer(const PtyServer &) = delete;
    PtyServer &operator=(const PtyServer &) = delete;

    bool open(QString *error);
    QByteArray ttyPath() const { return m_path; }
    // Paces the host's bytes to the peer at this many bytes a second, as a serial wire would carry them
    // (1920 for 19200 baud with a start and a stop bit); 0 hands them over as soon as they arrive.
    void setLineRate(int bytesPerSecond) { m_bytesPerSecond = bytesPerSecond; }
    // Every byte the host has sent so far.
    qint64 bytesFromHost() const { return m_bytesFromHost; }
    // Returns when stop becomes non-zero, when the peer leaves the bus, or on an I/O failure.
    End serve(BytePeer &peer, const volatile std::sig_atomic_t &stop);
    // Hangs up the line: clients see their reads and writes fail.
    void close();

private:
    int m_bytesPerSecond = 0;
    qint64 m_bytesFromHost = 0;
    int m_master = -1;
    int m_slave = -1;
    QByteArray m_path;
};
