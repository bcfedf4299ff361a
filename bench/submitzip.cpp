// Zipping a large log for a log submission: wall time, peak memory and the longest stretch without a
// window pump, against `gzip -6` (the same deflate level, streaming) on the same file in the same run.
// Usage: bench_submitzip [MiB]   (default 200)
#include "eventpump.h"
#include "multipartbody.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

namespace {
long peakMemoryMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// Real time, remembering the longest gap between two pumps.
class GapPump : public RealEventPump
{
public:
    GapPump() { m_clock.start(); }
    void processEvents() override
    {
        const qint64 now = m_clock.elapsed();
        m_longestGap = qMax(m_longestGap, now - m_last);
        m_last = now;
        RealEventPump::processEvents();
    }
    qint64 longestGap() const { return m_longestGap; }

private:
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longestGap = 0;
};
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 mib = argc > 1 ? QByteArray(argv[1]).toLongLong() : 200;
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("log.txt"));
    {
        QFile file(log);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        QByteArray chunk;
        for (int i = 0; chunk.size() < (1 << 20); ++i)
            chunk += "Test Started 12/12/2026 04:" + QByteArray::number(i % 60) + " PM, SN " +
                     QByteArray::number(i * 2654435761u) + "\r\n";
        for (qint64 i = 0; i < mib; ++i)
            file.write(chunk.left(1 << 20));
    }
    const long memoryBefore = peakMemoryMiB();

    GapPump pump;
    ScopedEventPump scoped(&pump);
    UploadRequest request;
    request.attachments.append({log, QStringLiteral("log.txt"), QStringLiteral("log.zip"), QStringLiteral("Log")});
    QElapsedTimer clock;
    clock.start();
    MultipartBody body;
    if (!body.build(request, {}) || !body.leftOut().isEmpty())
        return 1;
    const qint64 zipMs = clock.elapsed();

    clock.restart();
    QProcess gzip;
    gzip.setStandardOutputFile(QProcess::nullDevice());
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-6"), QStringLiteral("-c"), log});
    gzip.waitForFinished(-1);
    const qint64 gzipMs = clock.elapsed();

    std::printf("log of %lld MiB: zipped in %lld ms (gzip -6: %lld ms, ratio %.2f); peak memory %ld MiB "
                "(%ld MiB before zipping); longest gap between pumps %lld ms\n",
                static_cast<long long>(mib), static_cast<long long>(zipMs), static_cast<long long>(gzipMs),
                gzipMs > 0 ? double(zipMs) / double(gzipMs) : 0.0, peakMemoryMiB(), memoryBefore,
                static_cast<long long>(pump.longestGap()));
    return 0;
}
