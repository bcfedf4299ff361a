#pragma once

#include "history/record/runrecord.h"

#include <QLockFile>

#include <memory>
#include <optional>

class BenchKey;
class RunWindow;
struct RunEnd;

// The test history's record of a console run, as the window keeps it: opened in the spool with both headers,
// finished and sealed with the bench key when the reports are whole, then sent on to the history database
// with whatever else waits in the spool. Problems go to the event log, as the window's do.
class ConsoleRecording
{
public:
    explicit ConsoleRecording(const RunWindow &window);
    ~ConsoleRecording();

    void open(const RunEnd &start);
    void finish(const RunEnd &end);
    void deliver();

    // The sealed record's code for the reports' PDFs; empty without a seal.
    QString verificationCode() const { return m_verificationCode; }

private:
    void log(const char *format, const QString &first, const QString &second = QString()) const;

    const RunWindow &m_window;
    std::shared_ptr<const BenchKey> m_key;
    std::unique_ptr<QLockFile> m_runLock;
    std::optional<RunRecord> m_run;
    QString m_verificationCode;
};
