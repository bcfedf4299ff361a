#pragma once

#include "ftdidriver.h"

#include <functional>

// Real FTDI chips through libftdi1. Each call enumerates afresh; an open device owns its own context.
class LibFtdiDriver : public FtdiDriver
{
public:
    int deviceList(QVector<FtdiDeviceInfo> *devices) override;
    int openByLocation(quint32 locId, std::unique_ptr<FtdiDevice> *device) override;
    int openBySerialNumber(const QByteArray &serialNumber, std::unique_ptr<FtdiDevice> *device) override;
    int openByIndex(int index, std::unique_ptr<FtdiDevice> *device) override;

private:
    // Opens the first device, in list order, that `match` accepts given its description and position.
    int openMatching(const std::function<bool(const FtdiDeviceInfo &, int)> &match,
                     std::unique_ptr<FtdiDevice> *device);
};
