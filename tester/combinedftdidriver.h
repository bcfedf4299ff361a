#pragma once

#include "ftdidriver.h"

#include <vector>

// Several backends seen as one driver: their device lists follow each other in backend order.
class CombinedFtdiDriver : public FtdiDriver
{
public:
    explicit CombinedFtdiDriver(std::vector<std::unique_ptr<FtdiDriver>> backends);

    int deviceList(QVector<FtdiDeviceInfo> *devices) override;
    int openByLocation(quint32 locId, std::unique_ptr<FtdiDevice> *device) override;
    int openBySerialNumber(const QByteArray &serialNumber, std::unique_ptr<FtdiDevice> *device) override;
    int openByIndex(int index, std::unique_ptr<FtdiDevice> *device) override;

private:
    std::vector<std::unique_ptr<FtdiDriver>> m_backends;
};
