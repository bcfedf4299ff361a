// Zipping a large log for a log submission: wall time, peak memory and the longest stretch without a
// window pump, against `gzip -6` (the same deflate level, streaming) on the same file in the same run; CPU
// time beside CPU time, since the wall time on a shared machine is mostly other work's.
// Usage: bench_submitzip [MiB]   (default 200)
#include "core/eventpump.h"
#include "submit/multipartbody.h"
#include "tablerow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <string>

namespace {
long peakMemoryKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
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
    const long memoryBefore = peakMemoryKiB();

    GapPump pump;
    ScopedEventPump scoped(&pump);
    UploadRequest request;
    request.attachments.append({log, QStringLiteral("log.txt"), QStringLiteral("log.zip"), QStringLiteral("Log")});
    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    MultipartBody body;
    if (!body.build(request, {}) || !body.leftOut().isEmpty())
        return 1;
    const double zipCpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    const qint64 zipMs = clock.elapsed();

    // gzip is the only child, so the children's account after it ends is gzip's own.
    clock.restart();
    QProcess gzip;
    gzip.setStandardOutputFile(QProcess::nullDevice());
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-6"), QStringLiteral("-c"), log});
    if (!gzip.waitForFinished(-1) || gzip.exitStatus() != QProcess::NormalExit || gzip.exitCode() != 0)
        return 1;
    const qint64 gzipMs = clock.elapsed();
    const double gzipCpu = cpuSeconds(RUSAGE_CHILDREN);
    const double peakMB = peakMemoryKiB() * 1024 / 1e6;
    const double beforeMB = memoryBefore * 1024 / 1e6;

    std::printf("log of %lld MiB: zipped in %lld ms, %.2f s CPU (gzip -6: %lld ms, %.2f s CPU); peak memory %.1f MB "
                "(%.1f MB before zipping); longest gap between pumps %lld ms\n",
                static_cast<long long>(mib), static_cast<long long>(zipMs), zipCpu, static_cast<long long>(gzipMs),
                gzipCpu, peakMB, beforeMB, static_cast<long long>(pump.longestGap()));
    using namespace BenchTable;
    const std::string measure = "log of " + std::to_string(mib) + " MiB zipped for a submission, ";
    const std::string peer = "gzip -6 -c, own process";
    row(measure + "CPU", figure(zipCpu, "s"), peer, figure(gzipCpu, "s"), ratio(zipCpu, gzipCpu));
    row(measure + "wall", figure(zipMs / 1000.0, "s"), peer, figure(gzipMs / 1000.0, "s"),
        ratio(double(zipMs), double(gzipMs)));
    // gzip's own peak cannot be read: a child's peak includes this process's size at the fork.
    row(measure + "peak memory", figure(peakMB, "MB", 1), "the same process before zipping", figure(beforeMB, "MB", 1),
        ratio(peakMB, beforeMB));
    row(measure + "longest gap between window pumps", figure(double(pump.longestGap()), "ms", 0));
    return 0;
}
