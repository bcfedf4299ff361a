#pragma once

#include <QByteArray>
#include <QString>

// This simulator's entry in the virtual-device folder, removed again when the object goes.
class DeviceFile
{
public:
    struct Fields
    {
        QByteArray description;
        quint32 id = 0;
        quint32 locId = 0;
        QByteArray serialNumber;
        QByteArray tty;
        qint64 pid = 0;
    };

    DeviceFile() = default;
    ~DeviceFile();
    DeviceFile(const DeviceFile &) = delete;
    DeviceFile &operator=(const DeviceFile &) = delete;

    static QByteArray format(const Fields &fields);
    // Creates the folder when needed and writes the file whole, so a reader never sees half of it.
    bool write(const QString &folder, const QString &fileName, const Fields &fields, QString *error);
    void remove();
    QString path() const { return m_path; }

private:
    QString m_path;
};
