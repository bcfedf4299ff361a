#include "controls.h"
#include "recordingdialogs.h"
#include "reportview.h"
#include "tformmain.h"

#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>

// The report views as a finished run leaves them: both filled, the named one shown, the report buttons on.
class TestReportViewing : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        m_dialogs = std::make_unique<RecordingDialogs>();
        m_window = std::make_unique<TFormMain>(m_folder->path());
        m_window->show();
        TFormMain &w = *m_window;
        w.EditSerialNumber->setText("SN1");
        for (const char *line :
             {"Header", "Check A Test    Fail**", "Check B Test    Pass", "FAIL** fail**x", "Check C Test    Fail**"})
            w.RichEditVerboseReport->addLine(QString::fromLatin1(line));
        w.RichEditCondensedReport->addLine("terse line");
        w.PanelStatus->show();
        w.StaticTextVerboseFailureStatus->show();
        w.RichEditVerboseReport->show();
        for (QToolButton *on :
             {w.SpeedButtonReportView, w.SpeedButtonCloseReport, w.SpeedButtonSaveReport, w.SpeedButtonFailures})
            on->setEnabled(true);
        w.SpeedButtonMainMenu->setEnabled(false);
    }
    void cleanup()
    {
        m_window.reset();
        m_dialogs.reset();
        m_folder.reset();
    }

    void toggleSwapsViewsAndFailureTexts()
    {
        TFormMain &w = *m_window;
        QTest::mouseClick(w.SpeedButtonReportView, Qt::LeftButton);
        QCOMPARE(w.SpeedButtonReportView->text(), QStringLiteral("Terse"));
        QVERIFY(w.RichEditCondensedReport->isVisible() && !w.RichEditVerboseReport->isVisible());
        QVERIFY(w.StaticTextTerseFailureStatus->isVisible() && !w.StaticTextVerboseFailureStatus->isVisible());
        QCOMPARE(w.StaticTextTerseFailureStatus->pos(), w.StaticTextVerboseFailureStatus->pos());
        QTest::mouseClick(w.SpeedButtonReportView, Qt::LeftButton);
        QCOMPARE(w.SpeedButtonReportView->text(), QStringLiteral("Verbose"));
        QVERIFY(w.RichEditVerboseReport->isVisible() && !w.RichEditCondensedReport->isVisible());
        QVERIFY(!w.StaticTextTerseFailureStatus->isVisible() && w.StaticTextVerboseFailureStatus->isVisible());
    }

    void failuresWalksTheMarkersAndWraps()
    {
        TFormMain &w = *m_window;
        ReportView *view = w.RichEditVerboseReport;
        const QString text = view->toPlainText();
        const int first = text.indexOf("Fail**");
        const int second = text.indexOf("FAIL**");
        const int third = text.lastIndexOf("Fail**");
        QVERIFY(first > 0 && second > first && third > second);
        QList<int> found;
        for (int press = 0; press < 4; ++press) {
            QTest::mouseClick(w.SpeedButtonFailures, Qt::LeftButton);
            QCOMPARE(view->textCursor().selectedText().toLower(), QStringLiteral("fail**"));
            found << view->textCursor().selectionStart();
        }
        // "fail**x" is not a whole word; case does not matter; the fourth press wraps to the first.
        QCOMPARE(found, (QList<int>{first, second, third, first}));
    }

    void failuresStartsSixOnFromTheCaret()
    {
        TFormMain &w = *m_window;
        ReportView *view = w.RichEditVerboseReport;
        const QString text = view->toPlainText();
        QTextCursor caret(view->document());
        caret.setPosition(text.indexOf("Fail**") + 2);
        view->setTextCursor(caret);
        QTest::mouseClick(w.SpeedButtonFailures, Qt::LeftButton);
        QCOMPARE(view->textCursor().selectionStart(), text.indexOf("FAIL**"));
    }

    void failuresWithoutMarkerChangesNothing()
    {
        TFormMain &w = *m_window;
        QTest::mouseClick(w.SpeedButtonReportView, Qt::LeftButton);
        const QTextCursor before = w.RichEditCondensedReport->textCursor();
        QTest::mouseClick(w.SpeedButtonFailures, Qt::LeftButton);
        QCOMPARE(w.RichEditCondensedReport->textCursor().position(), before.position());
        QVERIFY(!w.RichEditCondensedReport->textCursor().hasSelection());
    }

    // Lines reach the document in batches; read through the view, it holds every line in its colour.
    void documentHoldsEveryLineInItsColour()
    {
        ReportView view;
        view.addLine("black");
        view.setWritingColour(Qt::red);
        view.addLine(QStringLiteral("red 1\r\nred 2\rred 3") + QChar(0x2029) + "red 4");
        view.addLine("");
        view.setWritingColour(Qt::black);
        view.addLine("black again\n");
        QCOMPARE(view.lineCount(), 8);
        QCOMPARE(view.lines(), (QStringList{"black", "red 1", "red 2", "red 3", "red 4", "", "black again", ""}));
        QTextDocument *document = view.document();
        QCOMPARE(document->blockCount(), view.lineCount());
        for (int i = 0; i < view.lineCount(); ++i) {
            const QTextBlock block = document->findBlockByNumber(i);
            QCOMPARE(block.text(), view.lineText(i));
            if (!block.text().isEmpty())
                QCOMPARE(block.begin().fragment().charFormat().foreground().color(), view.lineColour(i));
        }
        QCOMPARE(view.lineColour(5), QColor(Qt::red));
        view.addLine("after a read");
        QCOMPARE(view.toPlainText().split('\n').constLast(), QStringLiteral("after a read"));
        view.clearLines();
        QCOMPARE(view.lineCount(), 0);
        QVERIFY(view.toPlainText().isEmpty());
        QCOMPARE(view.writingColour(), QColor(Qt::black));
    }

    void closeWithASavedReportClosesAtOnce_data()
    {
        QTest::addColumn<int>("verboseSaved");
        QTest::addColumn<int>("terseSaved");
        QTest::newRow("only terse saved") << 0 << 1;
        QTest::newRow("only verbose saved") << 1 << 0;
    }
    void closeWithASavedReportClosesAtOnce()
    {
        QFETCH(int, verboseSaved);
        QFETCH(int, terseSaved);
        TFormMain &w = *m_window;
        setTag(w.RichEditVerboseReport, verboseSaved);
        setTag(w.RichEditCondensedReport, terseSaved);
        QTest::mouseClick(w.SpeedButtonCloseReport, Qt::LeftButton);
        QVERIFY(!w.PanelSaveReportQuestion->isVisible());
        QVERIFY(!w.RichEditVerboseReport->isVisible() && !w.RichEditCondensedReport->isVisible());
        QVERIFY(w.EditSerialNumber->text().isEmpty());
        QVERIFY(!w.SpeedButtonStartTest->isEnabled());
        QVERIFY(w.ImageNILOLogo->isVisible() && !w.PanelStatus->isVisible());
        QVERIFY(w.PanelTop->isEnabled() && w.SpeedButtonMainMenu->isEnabled());
        for (QToolButton *off :
             {w.SpeedButtonCloseReport, w.SpeedButtonSaveReport, w.SpeedButtonReportView, w.SpeedButtonFailures})
            QVERIFY(!off->isEnabled());
        QVERIFY(!QFile::exists(w.LogFileName) || !readLog().contains("Report closed without saving"));
    }

    void unsavedCloseAsksAndYesLogs()
    {
        TFormMain &w = *m_window;
        QTest::mouseClick(w.SpeedButtonCloseReport, Qt::LeftButton);
        QVERIFY(w.PanelSaveReportQuestion->isVisible() && w.PanelSaveReportQuestion->isEnabled());
        QVERIFY(!w.PanelTop->isEnabled());
        QCOMPARE(w.PanelSaveReportQuestion->x(), w.width() / 2 - w.PanelSaveReportQuestion->width() / 2);
        QVERIFY(!w.RichEditVerboseReport->isVisible());
        QTest::mouseClick(w.SpeedButtonReportSavedYes, Qt::LeftButton);
        QVERIFY(!w.PanelSaveReportQuestion->isVisible());
        QVERIFY(w.EditSerialNumber->text().isEmpty() && !w.SpeedButtonStartTest->isEnabled());
        QVERIFY(w.PanelTop->isEnabled() && w.ImageNILOLogo->isVisible());
        QVERIFY(readLog().endsWith("Report closed without saving\r\n"));
    }

    void unsavedCloseNoBringsBackTheNamedView()
    {
        TFormMain &w = *m_window;
        QTest::mouseClick(w.SpeedButtonReportView, Qt::LeftButton);
        QTest::mouseClick(w.SpeedButtonCloseReport, Qt::LeftButton);
        QTest::mouseClick(w.SpeedButtonReportSavedNo, Qt::LeftButton);
        QVERIFY(w.RichEditCondensedReport->isVisible() && !w.RichEditVerboseReport->isVisible());
        QVERIFY(w.PanelTop->isEnabled() && w.SpeedButtonMainMenu->isEnabled());
        QVERIFY(w.SpeedButtonCloseReport->isEnabled() && w.SpeedButtonSaveReport->isEnabled());
        QCOMPARE(w.EditSerialNumber->text(), QStringLiteral("SN1"));
        QVERIFY(!QFile::exists(w.LogFileName) || !readLog().contains("Report closed"));
    }

private:
    QByteArray readLog()
    {
        QFile log(m_window->LogFileName);
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<RecordingDialogs> m_dialogs;
    std::unique_ptr<TFormMain> m_window;
};

QTEST_MAIN(TestReportViewing)
#include "tst_reportviewing.moc"
