/*
 * Stands in for the FTDI layer and the event pump while fuzzing. BytesDriver lists exactly one
 * device, and each open, whatever it asks for, builds a new BytesDevice over the same fuzzer
 * buffer, starting from its first byte. Settings calls succeed without effect. InstantPump keeps a
 * virtual clock that only sleep advances, so a wait against a deadline ends after a fixed number
 * of sleeps instead of real time.
 */
#pragma once

// A driver whose one device answers with the fuzzer's bytes, one read at a time, and then with nothing
// (a read that times out); everything written to it is dropped. Pumping and sleeping cost nothing.
#include "core/eventpump.h"
#include "tester/ftdidriver.h"

#include <cstddef>
#include <cstdint>

class BytesDevice : public FtdiDevice
{
public:
    BytesDevice(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    int setBaudRate(int) override { return Ftdi::Ok; }
    int setDataCharacteristics(int, Ftdi::StopBits, Ftdi::Parity) override { return Ftdi::Ok; }
    int setFlowControl(Ftdi::FlowControl, char, char) override { return Ftdi::Ok; }
    int setTimeouts(int, int) override { return Ftdi::Ok; }
    int purge(bool, bool) override { return Ftdi::Ok; }
    // Copies at most wanted bytes from the read position; once the buffer is used up it returns Ok
    // with *got set to 0, the shape of a read that timed out.
    int read(char *buffer, int wanted, int *got) override
    {
        int count = 0;
        while (count < wanted && m_at < m_size)
            buffer[count++] = static_cast<char>(m_data[m_at++]);
        *got = count;
        return Ftdi::Ok;
    }
    // Reports every write as fully written, so writers never retry and never see an error.
    int write(const char *, int count, int *written) override
    {
        *written = count;
        return Ftdi::Ok;
    }
    int setRts(bool) override { return Ftdi::Ok; }
    int setDtr(bool) override { return Ftdi::Ok; }

private:
    const uint8_t *m_data;
    size_t m_size;
    // Offset of the next unread byte; kept per device, so reopening replays the buffer from the
    // start.
    size_t m_at = 0;
};

class BytesDriver : public FtdiDriver
{
public:
    BytesDriver(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    int deviceList(QVector<FtdiDeviceInfo> *devices) override
    {
        FtdiDeviceInfo tester;
        tester.id = 0x04036001;
        tester.locId = 1;
        tester.serialNumber = "FUZZ0001";
        tester.description = "VEKO-5000";
        *devices = {tester};
        return Ftdi::Ok;
    }
    int openByLocation(quint32, std::unique_ptr<FtdiDevice> *device) override { return open(device); }
    int openBySerialNumber(const QByteArray &, std::unique_ptr<FtdiDevice> *device) override { return open(device); }
    int openByIndex(int, std::unique_ptr<FtdiDevice> *device) override { return open(device); }

private:
    int open(std::unique_ptr<FtdiDevice> *device)
    {
        *device = std::make_unique<BytesDevice>(m_data, m_size);
        return Ftdi::Ok;
    }

    const uint8_t *m_data;
    size_t m_size;
};

class InstantPump : public EventPump
{
public:
    void processEvents() override {}
    // sleep(50) twice moves elapsedMs from 0 to 100 without blocking, and processEvents does
    // nothing.
    void sleep(int ms) override { m_now += ms; }
    qint64 elapsedMs() const override { return m_now; }

private:
    qint64 m_now = 0;
};
