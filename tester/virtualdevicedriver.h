#pragma once

#include "ftdidriver.h"
#include "virtualdevicefile.h"

#include <QString>

// Devices described by `*.device` files in veko5000/devices under the user's runtime folder, listed by
// file name; files whose serving process has gone are skipped.
class VirtualDeviceDriver : public FtdiDriver
{
public:
    // An empty folder means the runtime folder's veko5000/devices, looked up at every call.
    explicit VirtualDeviceDriver(const QString &folder = QString());

    static QString defaultFolder();

    int deviceList(QVector<FtdiDeviceInfo> *devices) override;
    int openByLocation(quint32 locId, std::unique_ptr<FtdiDevice> *device) override;
    int openBySerialNumber(const QByteArray &serialNumber, std::unique_ptr<FtdiDevice> *device) override;
    int openByIndex(int index, std::unique_ptr<FtdiDevice> *device) override;

private:
    QVector<VirtualDeviceEntry> entries() const;
    static int open(const VirtualDeviceEntry &entry, std::unique_ptr<FtdiDevice> *device);

    QString m_folder;
};
