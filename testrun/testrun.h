#pragma once

#include "runinputs.h"
#include "testrun/document/reportline.h"
#include "testrun/document/runend.h"
#include "testrun/document/runplan.h"

#include <QString>

class RunDocument;
class RunWindow;
struct CheckSettings;
struct ModelFamily;

// One test run from the last confirmation to the stored reports: preparation and identification of the
// tester, the model check and test key, the laps of checks, and the end of the run. It runs on the UI
// thread and keeps the window alive by pumping messages while it waits for the tester. Everything it writes
// goes to the document; it asks the window only what the operator decides during the run.
class TestRun
{
public:
    static constexpr int LineBufferSize = 128;
    static constexpr int MaxPassesPerCheck = 120000;

    TestRun(RunWindow &window, RunDocument &document);
    TestRun(const TestRun &) = delete;
    TestRun &operator=(const TestRun &) = delete;

    void run();

private:
    // Whether the sequence reached its end on its own or was ended early (cancel flag set).
    enum class Flow { Go, End };

    bool prepare();
    void failBeforeHeader(const QString &reportText, const char *logEntry);
    void identifyTester();
    void writeHeaders();
    Flow sequence();
    Flow checkModel(bool modelCheck);
    Flow readTestKey(const ModelFamily &family, QString *key);
    Flow runLap(int lap);
    Flow runCheck(int lap, int checkIndex);
    CheckSettings checkSettings(int checkIndex) const;
    RunPlan plan() const;
    bool waitForKey();
    void endRun();
    void powerDown();

    int readLine(int emptyReadLimit);
    QString trimmedLine() const;
    void send(const QString &text);
    void write(Report report, const ReportLine &line);
    void write(Report report, const ReportBlock &block);
    void writeBoth(Report first, const ReportBlock &block);
    void countFailure();
    void finishCheck(int lap, int checkIndex, const QString &name, bool passed, int firstVerboseLine);
    Flow endEarly(const ReportBlock &block, RunEnd::How how);
    QList<int> selectedCommands() const;
    Flow endForClose();
    int verboseLines() const;
    QString now() const;

    RunWindow &m_window;
    RunDocument &m_document;
    RunInputs m_inputs;
    QString m_programFolder;
    QString m_picture;
    QString m_testerSerialNumber;
    QString m_testerFirmwareVersion;
    QString m_startTime;
    int m_commandBase = 0;
    char m_line[LineBufferSize] = {};
    RunEnd m_end;
};
