#pragma once

#include "history/seal/checksdigest.h"
#include "history/seal/reportdigest.h"
#include "runrecord.h"

#include <QDateTime>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class BenchKey;
class HistorySpool;
class QLockFile;
class RunDocument;
struct CheckResult;
struct RunEnd;

// The record of the run a document holds, written ahead into the spool as the document grows: opened with
// both headers, its verdicts and report lines in batches at most once a second (a kill loses at most that
// much), and finished and sealed when the run's reports are whole, before anything waits on the operator. The
// seal's verification code goes back into the document.
class RunJournal : public QObject
{
    Q_OBJECT
public:
    // Verdicts are written ahead at most this often: a 999-lap run costs a small write a second instead of
    // one per verdict.
    static constexpr qint64 BatchIntervalMs = 1000;

    // `folder`: the program folder, whose spool keeps the record and whose history.conf names the bench;
    // `clock`: the run's clock, stamped on every batch.
    RunJournal(RunDocument &document, const QString &folder, std::function<QDateTime()> clock,
               QObject *parent = nullptr);
    ~RunJournal() override;

    // Seals every record finished from now on; none seals nothing.
    void setSealKey(std::shared_ptr<const BenchKey> key) { m_key = std::move(key); }
    // Between the document's open and its finish.
    bool isRecording() const { return m_run.has_value(); }

signals:
    // Said once a run; nothing is lost yet, the run's end keeps the whole record.
    void writeAheadFailed(const QString &serialNumber, const QString &error);
    // The finished record is in the spool, sealed when there is a key.
    void kept(const QString &runId);
    // The spool refused the finished record (a full disk): whoever delivers records keeps it.
    void notKept(const RunRecord &record, const QString &error);

private:
    void open(const RunEnd &start);
    void verdict(const CheckResult &result);
    void writeBatch();
    void finish(const RunEnd &end);

    RunDocument &m_document;
    QString m_folder;
    std::function<QDateTime()> m_clock;
    std::shared_ptr<const BenchKey> m_key;

    std::unique_ptr<HistorySpool> m_spool;
    std::unique_ptr<QLockFile> m_runLock;
    std::optional<RunRecord> m_run;
    bool m_open = false;
    bool m_writeAheadFailed = false;
    int m_checksWritten = 0;
    qsizetype m_verboseWritten = 0;
    qsizetype m_terseWritten = 0;
    // The reports and the verdicts hashed as they grow, so that the seal at the run's end hashes only their
    // last lines.
    ReportDigest m_verboseDigest;
    ReportDigest m_terseDigest;
    ChecksDigest m_checksDigest;
    qint64 m_lastBatchMs = 0;
};
