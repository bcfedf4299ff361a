#pragma once

#include "checkresult.h"
#include "reportline.h"
#include "runend.h"
#include "runheader.h"
#include "runplan.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>

// The run on show, apart from any widget: what it set out to do, both reports line by line with their
// colours, its verdicts, lap and failure count, how it ended and the code of its sealed record. The run
// writes it; the views, the status strip, the overview, the PDF save and the history's journal follow its
// signals. A record of the history shown again is loaded into it the same way.
class RunDocument : public QObject
{
    Q_OBJECT
public:
    // A line as it stands in a report: never holds a line end, its colour resolved (Black or Red).
    struct Line
    {
        QString text;
        Ink ink = Ink::Black;
    };

    explicit RunDocument(QObject *parent = nullptr);

    // A new run: everything of the last one goes, both reports are empty.
    void start(const RunPlan &plan);
    // A report starts again under the header the run writes next; both reports of a run have one.
    void startReport(Report report, const RunHeader &header);
    // Written in the report's writing colour, which `line` may change just before and after. Text with
    // line ends becomes several lines, as a view would show it.
    void write(Report report, const ReportLine &line);
    void setLapStatus(const QString &text);
    void countFailure();
    void addVerdict(const CheckResult &result);
    // Both headers are written: what the run says of itself so far.
    void open(const RunEnd &start);
    // Both reports are whole.
    void finish(const RunEnd &end);
    // The last-report files are stored; nothing more is written.
    void markEnded();
    void setVerificationCode(const QString &code);
    // A stored run shown again: its reports (UTF-8, CR LF after every line) with a failed check's line red
    // as the run wrote it, its failures and the code of its seal.
    void load(const QByteArray &verbose, const QByteArray &terse, int failures, const QString &verificationCode);

    const RunPlan &plan() const { return m_plan; }
    const RunHeader &header(Report report) const { return m_reports[index(report)].header; }
    const QList<Line> &lines(Report report) const { return m_reports[index(report)].lines; }
    QStringList lineTexts(Report report) const;
    // The whole report in UTF-8, CR LF after every line.
    QByteArray reportText(Report report) const { return m_reports[index(report)].text; }
    // What the report's next line is written in unless it says otherwise: black after every start.
    Ink writingColour(Report report) const { return m_reports[index(report)].writingColour; }
    const QList<CheckResult> &checks() const { return m_checks; }
    QString lapStatus() const { return m_lapStatus; }
    int failures() const { return m_failures; }
    // As the run said at open, then at its end.
    const RunEnd &end() const { return m_end; }
    RunEnd::How outcome() const { return m_end.how; }
    // Both reports are whole: the run reached its end, however it ended.
    bool isFinished() const { return m_finished; }
    // Empty while a run goes and for a record without a seal.
    QString verificationCode() const { return m_verificationCode; }

signals:
    void started(const RunPlan &plan);
    void reportStarted(Report report);
    void lineAdded(Report report, const RunDocument::Line &line);
    // Only as a line sets it; a start or a load makes it black again.
    void writingColourChanged(Report report, Ink ink);
    void lapStatusChanged(const QString &text);
    void failuresChanged(int failures);
    // A check reached its verdict; its result line is already in the terse report.
    void checkFinished(const CheckResult &result);
    void opened(const RunEnd &start);
    // Before anything waits on the operator: the power-down question can stay up for minutes.
    void finished(const RunEnd &end);
    void ended(const RunEnd &end);
    void verificationCodeChanged(const QString &code);
    // A stored run replaced everything.
    void loaded();

private:
    struct Text
    {
        RunHeader header;
        QList<Line> lines;
        QByteArray text;
        Ink writingColour = Ink::Black;
    };

    static int index(Report report) { return report == Report::Terse ? 1 : 0; }
    void setWritingColour(Report report, Ink ink);
    void append(Text &text, const QString &line, Ink ink);

    RunPlan m_plan;
    Text m_reports[2];
    QList<CheckResult> m_checks;
    QString m_lapStatus;
    int m_failures = 0;
    RunEnd m_end;
    bool m_finished = false;
    QString m_verificationCode;
};
