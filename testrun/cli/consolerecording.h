#pragma once

#include "history/record/runjournal.h"
#include "history/record/runrecord.h"

#include <memory>
#include <optional>

class BenchKey;
class RunDocument;

// The test history's record of a console run, as the window keeps it: the run's journal writes it ahead and
// seals it with the bench key, then it is sent on to the history database with whatever else waits in the
// spool. Problems go to the event log, as the window's do.
class ConsoleRecording
{
public:
    ConsoleRecording(RunDocument &document, const QString &logFileName);
    ~ConsoleRecording();

    void deliver();

private:
    void keepUnkept(const QString &databaseError);
    void log(const char *format, const QString &first, const QString &second = QString()) const;

    QString m_logFileName;
    std::shared_ptr<const BenchKey> m_key;
    RunJournal m_journal;
    // A finished record the spool refused (a full disk): offered to the database directly, else kept out of the
    // program folder for the next start.
    std::optional<RunRecord> m_unkept;
};
