#pragma once

#include "sim/isppeer.h"
#include "sim/scenario.h"
#include "sim/testermodel.h"
#include "sim/usb/emulatedusbbus.h"

#include <QDate>

#include <memory>

// A passing scenario of the given unit without its delays, with the shipped default answers.
inline Scenario quickScenario(const QByteArray &json = "{}")
{
    return *parseScenario(json, QDate::currentDate(), nullptr);
}

// The simulated tester (with its ISP bootloader) as the device on a chip's serial line.
inline std::unique_ptr<TesterModel> testerOnLine(const Scenario &scenario = quickScenario())
{
    auto model = std::make_unique<TesterModel>(scenario);
    model->setBootloader(std::make_unique<IspPeer>(scenario.bootloaderFaults));
    return model;
}

inline EmulatedUsbBus::DeviceSpec plainUart()
{
    EmulatedUsbBus::DeviceSpec spec;
    spec.product = "FT232R USB UART";
    spec.serialNumber = "A50285BI";
    return spec;
}

// The bytes a chip's device has received so far.
inline QByteArray deliveredTo(const EmulatedUsbBus &bus, int port)
{
    QByteArray bytes;
    bus.inspect(port, [&bytes](const Ft232rChip &chip) { bytes = chip.deliveredToDevice(); });
    return bytes;
}

inline Ft232rChip::Settings chipSettings(const EmulatedUsbBus &bus, int port)
{
    Ft232rChip::Settings settings;
    bus.inspect(port, [&settings](const Ft232rChip &chip) { settings = chip.settings(); });
    return settings;
}
