#pragma once

#include "core/filereplacement.h"

#include <QByteArray>
#include <QFile>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/mount.h>

#include <memory>
#include <optional>

// A folder on which the disk fills up. Tmpfs: a real 1 MiB tmpfs mounted there (needs root, as CI has);
// WriteLimit: a plain temporary folder and the file writer's write limit. fill() leaves `room` bytes.
class FullDisk
{
public:
    enum Kind { Tmpfs, WriteLimit };

    explicit FullDisk(Kind kind) : m_kind(kind)
    {
        if (kind == Tmpfs)
            m_mounted = ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, "size=1m") == 0;
    }
    ~FullDisk()
    {
        m_limit.reset();
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    // False when a tmpfs was asked for and cannot be mounted here.
    bool ready() const { return m_dir.isValid() && (m_kind == WriteLimit || m_mounted); }
    QString path() const { return m_dir.path() + QLatin1Char('/'); }

    void fill(qint64 room)
    {
        if (m_kind == WriteLimit) {
            m_limit = std::make_unique<ScopedWriteLimit>(room);
            return;
        }
        QStorageInfo storage(m_dir.path());
        QFile filler(path() + QStringLiteral(".filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        QVERIFY(filler.write(QByteArray(storage.bytesAvailable() - room, 'f')) > 0);
        filler.close();
        storage.refresh();
        QVERIFY(storage.bytesAvailable() <= room + 4096);
    }

private:
    Kind m_kind;
    QTemporaryDir m_dir;
    bool m_mounted = false;
    std::unique_ptr<ScopedWriteLimit> m_limit;
};

Q_DECLARE_METATYPE(FullDisk::Kind)
