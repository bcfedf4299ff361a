#pragma once

#include "bytepeer.h"
#include "tester/ftdidriver.h"

#include <QSet>

// What the in-process simulated driver and its open devices share; tests read it through the driver.
struct SimulatedLineSettings
{
    int baudRate = 0;
    int dataBits = 0;
    Ftdi::StopBits stopBits = Ftdi::StopBits::One;
    Ftdi::Parity parity = Ftdi::Parity::None;
    Ftdi::FlowControl flowControl = Ftdi::FlowControl::None;
    char xon = 0;
    char xoff = 0;
    int readTimeoutMs = 0;
    int writeTimeoutMs = 0;
    bool rts = false;
    bool dtr = false;
    int purges = 0;
};

struct SimulatedTesterState
{
    enum class Failure { DeviceList, Open, BaudRate, DataCharacteristics };

    std::unique_ptr<BytePeer> peer;
    QByteArray received; // every byte the host wrote, in order
    QByteArray injected; // raw bytes for the host ahead of the peer's output
    QByteArray rx;       // delivered to the chip, not yet read by the host
    SimulatedLineSettings settings;
    QSet<Failure> failures;
    bool unplugged = false;
    int openDevices = 0;
};
