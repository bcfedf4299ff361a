/*
 * Checks that every text in the window fits whole in its control at the designed size. For each
 * visible label, button, read-only line edit and check list, the helpers work out the room the
 * style leaves and compare it with what the font metrics need. A table of setup functions puts the
 * window into each screen's fullest state and returns the widget to walk; processEvents then lets
 * layouts settle before measuring. Two further tests start their own window over a folder whose
 * history connection cannot be reached. They check that the waiting line and the history error
 * show whole without covering their neighbours.
 */
#include "app/tformmain.h"
#include "app/tformtestcomplete.h"
#include "controlfinder.h"
#include "forms/ui/testsettingsscreen.h"
#include "history/record/runrecord.h"
#include "history/store/historyspool.h"
#include "reports/ui/reportview.h"
#include "shownwindow.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUuid>

#include <algorithm>
#include <functional>
#include <map>

namespace {
// A text that does not fit its control: "name: text (needs W x H, has W x H)".
QString cutText(const QWidget *widget, const QString &text, QSize needed, QSize room)
{
    // An empty result means the text fits. Callers test isEmpty, so a fitting text adds nothing to
    // their lists.
    if (needed.width() <= room.width() && needed.height() <= room.height())
        return QString();
    return QStringLiteral("%1: \"%2\" (needs %3 x %4, has %5 x %6)")
        .arg(widget->objectName(), text)
        .arg(needed.width())
        .arg(needed.height())
        .arg(room.width())
        .arg(room.height());
}

// The room a button leaves its caption: a tool button draws it inside its frame beside the glyph and
// shortens a longer caption in the middle ("C…e"); check and radio buttons draw it beside their indicator.
QSize captionRoom(const QAbstractButton *button)
{
    // Example: with a 2-pixel frame, a 100 x 30 tool button with text beside a 16-wide icon leaves
    // 100 - 4 - 20 = 76 by 26.
    const QStyle *style = button->style();
    const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
    if (auto *tool = qobject_cast<const QToolButton *>(button)) {
        QSize room = tool->size() - QSize(2 * frame, 2 * frame);
        // The icon's width plus a 4-pixel gap is taken only when an icon is set and the text sits
        // beside it.
        if (!tool->icon().isNull() && tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon)
            room.rwidth() -= tool->iconSize().width() + 4;
        return room;
    }
    // Check and radio buttons lose only width, indicator plus label spacing; their full height
    // stays available.
    if (qobject_cast<const QCheckBox *>(button))
        return button->size() - QSize(style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button) +
                                          style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, button),
                                      0);
    if (qobject_cast<const QRadioButton *>(button))
        return button->size() - QSize(style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, button) +
                                          style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, button),
                                      0);
    // Other buttons lose the frame on both sides and the button margin once.
    const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
    return button->size() - QSize(2 * frame + margin, 2 * frame);
}

// A check list's names may take several lines; each must fit its row beside the check box, no word cut.
QStringList cutListItems(const QListWidget *list)
{
    QStringList cut;
    const QStyle *style = list->style();
    const int textMargin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    const int indicator = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, list);
    const QFontMetrics metrics(list->font());
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem *item = list->item(i);
        const QRect row = list->visualItemRect(item);
        // The narrower of the row and the viewport is used, less the check indicator and four text
        // margins; the height is the row's own.
        const QSize room(std::min(row.width(), list->viewport()->width()) - indicator - 4 * textMargin, row.height());
        // A 10000-pixel-tall box leaves height unbounded, so only the width decides where lines
        // break. The result is wider than the room only when a single word cannot be broken.
        const QRect wrapped = metrics.boundingRect(QRect(0, 0, room.width(), 10000), Qt::TextWordWrap, item->text());
        // The list stacks its lines without the font's leading between them.
        const int lines = (wrapped.height() - metrics.height()) / metrics.lineSpacing() + 1;
        const QString problem = cutText(list, item->text(), QSize(wrapped.width(), lines * metrics.height()), room);
        if (!problem.isEmpty())
            cut << problem;
    }
    return cut;
}

// Every visible label, button, read-only field and check list under root whose text does not fit whole.
QStringList cutTexts(QWidget *root)
{
    QStringList cut;
    // The root is added to its children so that a root which is itself a label, such as a dialog's
    // text, is measured too.
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *widget : widgets) {
        // isVisible is false for anything under a hidden parent, so closed screens inside root are
        // skipped whole.
        if (!widget->isVisible())
            continue;
        QString problem;
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            const QString text = label->text();
            // Blank and word-wrapped labels are skipped; a wrapped label's fit depends on its
            // height, which this one-line measure does not check.
            if (text.trimmed().isEmpty() || label->wordWrap())
                continue;
            const QFontMetrics metrics(label->font());
            problem = cutText(label, text, QSize(metrics.horizontalAdvance(text), metrics.height()),
                              label->contentsRect().size());
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            // An icon-only button shows its caption nowhere but in its tooltip.
            const auto *tool = qobject_cast<const QToolButton *>(button);
            if (button->text().isEmpty() || (tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly))
                continue;
            const QFontMetrics metrics(button->font());
            problem = cutText(button, button->text(),
                              QSize(metrics.horizontalAdvance(button->text()), metrics.height()), captionRoom(button));
        } else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
            // Only read-only fields are checked, as they show status text; blank ones have nothing
            // to cut.
            if (!edit->isReadOnly() || edit->text().trimmed().isEmpty())
                continue;
            const QFontMetrics metrics(edit->font());
            const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
            // The edit's frame on both sides and its own margin of two pixels inside it.
            problem = cutText(edit, edit->text(), QSize(metrics.horizontalAdvance(edit->text()), metrics.height()),
                              edit->size() - QSize(2 * frame + 4, 2 * frame));
        } else if (auto *list = qobject_cast<QListWidget *>(widget)) {
            // List problems are appended as they come; problem stays empty, so nothing more is
            // added for the list.
            cut << cutListItems(list);
        }
        if (!problem.isEmpty())
            cut << problem;
    }
    return cut;
}

// Question and prompt panels start hidden and disabled, so both are switched on, and raise puts
// the panel above its siblings before it is measured.
void show(QWidget *panel)
{
    panel->setVisible(true);
    panel->setEnabled(true);
    panel->raise();
}
} // namespace

// Every text of every screen and dialog is readable whole at the window's designed size with the fonts the
// program uses.
class TestTextFit : public QObject
{
    Q_OBJECT

private slots:
    // Every measurement below assumes the designed size, so a window that started at another size
    // fails here first.
    void init()
    {
        m_ui = std::make_unique<ShownWindow>();
        QCOMPARE(m_ui->window.size(), QSize(670, 612));
    }
    void cleanup() { m_ui.reset(); }

    void everyTextFits_data()
    {
        QTest::addColumn<QString>("screen");
        // Row names are the map's keys, so rows run in key order, and everyTextFits looks its row
        // up by the same key.
        for (const auto &entry : screens())
            QTest::newRow(entry.first.toLatin1().constData()) << entry.first;
    }
    void everyTextFits()
    {
        QFETCH(QString, screen);
        // The setup runs first; processEvents then applies the layout and show changes it caused
        // before any geometry is read.
        QWidget *root = screens().at(screen)(m_ui->window);
        QCoreApplication::processEvents();
        QVERIFY(root->isVisible());
        const QStringList cut = cutTexts(root);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    }

    // The line saying that run records wait for the test history has a strip of its own at the window's foot:
    // it covers neither the status strip of a finished run nor the report nor an open screen. Its records wait
    // for a server that cannot be reached, as the window finds them at its start.
    void theWaitingLineCoversNothing_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("finished run") << "run";
        QTest::newRow("test settings") << "screen";
    }
    // The fixture's window is dropped first so that only the window built here exists.
    void theWaitingLineCoversNothing()
    {
        QFETCH(QString, state);
        // A window of its own, over a folder prepared before it starts.
        m_ui.reset();
        QTemporaryDir folder;
        QFile conf(folder.filePath("history.conf"));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        // The connection names the temporary folder as host and port 1, so the history server is
        // never reached and the record stays waiting.
        conf.write("connection=host=" + folder.path().toUtf8() + " port=1 dbname=none user=none\n");
        conf.close();
        {
            RunRecord record;
            record.runId = QUuid::createUuid().toString(QUuid::WithoutBraces);
            record.serialNumber = QStringLiteral("SN-WAIT");
            record.startedAt = record.endedAt = QDateTime::currentDateTimeUtc();
            HistorySpool spool(folder.filePath("history_spool.sqlite"));
            QVERIFY2(spool.add(record), qPrintable(spool.lastError()));
        }
        RecordingDialogs dialogs;
        TFormMain w(folder.path());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QLabel *waiting = w.findChild<QLabel *>("StaticTextHistorySpool");
        QVERIFY(waiting);
        // The window finds the waiting record on its own after it starts, so the test polls for up
        // to 10 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(waiting->isVisible(), 10000);
        // One record gives the singular wording.
        QCOMPARE(waiting->text(), QStringLiteral("1 run record waits to be sent to the test history"));

        QList<QWidget *> covered;
        // "run" fills the status strip and shows the verbose report; "screen" opens test settings
        // with type 1, which shows the check button that must also stay clear.
        if (state == "run") {
            control<QFrame>(&w, "PanelStatus")->show();
            control<QLabel>(&w, "StaticTextTestStatus")->setText("Completed");
            control<QLabel>(&w, "StaticTextVerboseFailureStatus")->setText("Failure count = 6");
            control<QLabel>(&w, "StaticTextLapStatus")->setText("Lap 2 of 2");
            control<ReportView>(&w, "RichEditVerboseReport")->show();
            covered << control<QFrame>(&w, "PanelStatus") << control<ReportView>(&w, "RichEditVerboseReport");
        } else {
            w.SidePanelOpen();
            w.TestSettingsClick();
            w.testSettings().setTestTypeIndex(1);
            covered << control<QFrame>(&w, "PanelTestSettings") << control<QToolButton>(&w, "SpeedButtonCheck");
        }
        QCoreApplication::processEvents();
        const QRect line = waiting->geometry();
        // The line must lie inside the window and be at least as wide and tall as its own text in
        // one line.
        QVERIFY(w.rect().contains(line));
        const QFontMetrics metrics(waiting->font());
        QVERIFY(line.width() >= metrics.horizontalAdvance(waiting->text()) && line.height() >= metrics.height());
        for (QWidget *widget : covered) {
            // Covered widgets may sit inside panels, so each is mapped into window coordinates
            // before testing overlap with the line.
            const QRect at(widget->mapTo(&w, QPoint(0, 0)), widget->size());
            QVERIFY2(!at.intersects(line), qPrintable(widget->objectName()));
            QVERIFY2(w.rect().contains(at), qPrintable(widget->objectName()));
        }
        // Beyond overlap, nothing in the whole window may be cut in this state.
        QCOMPARE(cutTexts(&w), QStringList());
    }

    // A database that cannot be reached: the Test History screen shows its whole error, wrapped beside the
    // buttons, over neither the list nor the buttons.
    void theHistoryErrorIsShownWhole()
    {
        // Same unreachable connection as above, but with no spooled record, so only the history
        // screen's error is under test.
        m_ui.reset();
        QTemporaryDir folder;
        QFile conf(folder.filePath("history.conf"));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("connection=host=" + folder.path().toUtf8() + " port=1 dbname=none user=none\n");
        conf.close();
        RecordingDialogs dialogs;
        TFormMain w(folder.path());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.SidePanelOpen();
        w.SpeedButtonTestHistoryClick();
        auto *status = w.findChild<QLabel *>("StaticTextHistoryStatus");
        QVERIFY(status);
        // The error arrives after the failed connection attempt, so the test polls for its prefix,
        // then for the label to grow past one line's height.
        QTRY_VERIFY_WITH_TIMEOUT(status->text().startsWith("Test history unavailable: "), 10000);
        QTRY_VERIFY(status->height() > 20);
        // The wrapped size of the text at the label's own width must fit both the label's width
        // and its height.
        const QRect needed = QFontMetrics(status->font())
                                 .boundingRect(QRect(0, 0, status->width(), 10000), Qt::TextWordWrap, status->text());
        QVERIFY2(needed.width() <= status->width() && needed.height() <= status->height(),
                 qPrintable(QStringLiteral("%1 x %2 in %3 x %4: %5")
                                .arg(needed.width())
                                .arg(needed.height())
                                .arg(status->width())
                                .arg(status->height())
                                .arg(status->text())));
        // The status must lie inside the history panel and clear of the table and all three action
        // buttons.
        QVERIFY(control<QFrame>(&w, "PanelTestHistory")->rect().contains(status->geometry()));
        for (const char *name :
             {"TableWidgetHistory", "SpeedButtonHistoryOpen", "SpeedButtonHistoryExport", "SpeedButtonHistoryChart"}) {
            const QWidget *other = control<QFrame>(&w, "PanelTestHistory")->findChild<QWidget *>(name);
            QVERIFY2(other && !other->geometry().intersects(status->geometry()), name);
        }
    }

private:
    // Each screen put in the state that shows most of its texts; returns what to walk.
    static std::map<QString, std::function<QWidget *(TFormMain &)>> screens()
    {
        // The map is built anew on each call, so the data function and the test see the same keys
        // and fresh lambdas.
        return {
            {"top bar", [](TFormMain &w) -> QWidget * { return control<QFrame>(&w, "PanelTop"); }},
            {"main menu",
             [](TFormMain &w) -> QWidget * {
                 w.SidePanelOpen();
                 return control<QFrame>(&w, "PanelMainMenu");
             }},
            {"CMU information with its question",
             [](TFormMain &w) -> QWidget * {
                 w.SidePanelOpen();
                 w.CMUInfoClick();
                 // A model and a serial number are set before start, so starting raises the first
                 // question panel over the window; the whole window is walked.
                 control<QComboBox>(&w, "ComboBoxModel")->setCurrentIndex(1);
                 control<QLineEdit>(&w, "EditSerialNumber")->setText("SN-4711");
                 w.StartTest_Click();
                 return &w;
             }},
            {"test settings with its question",
             [](TFormMain &w) -> QWidget * {
                 w.SidePanelOpen();
                 w.CMUInfoClick();
                 control<QLineEdit>(&w, "EditSerialNumber")->setText("SN-4711");
                 // This entry sets test type 1 and answers yes to the first question, which leads
                 // on to the settings question.
                 w.testSettings().setTestTypeIndex(1);
                 w.StartTest_Click();
                 w.CMUInfoYes_Click();
                 return &w;
             }},
            {"report format",
             [](TFormMain &w) -> QWidget * {
                 w.SidePanelOpen();
                 w.ReportFormatClick();
                 return control<QFrame>(&w, "PanelReportFormat");
             }},
            {"VEKO information with the calibration warning",
             [](TFormMain &w) -> QWidget * {
                 w.SidePanelOpen();
                 w.ImageVEKOInfoClick();
                 // The calibration warning's icon and text are shown by hand, since the setup
                 // gives no other way to raise them here.
                 control<QLabel>(&w, "ImageCalibrationWarning")->show();
                 control<QLabel>(&w, "StaticTextCalibrationWarning")->show();
                 return control<QFrame>(&w, "PanelVEKOInfo");
             }},
            {"about with the service command row",
             [](TFormMain &w) -> QWidget * {
                 w.SidePanelOpen();
                 w.About_HLClick();
                 control<QLabel>(&w, "StaticTextSpecialCommand")->show();
                 control<QLineEdit>(&w, "EditSpecialCommand")->show();
                 control<QToolButton>(&w, "SpeedButtonRunSpecialCommand")->show();
                 return control<QFrame>(&w, "PanelAbout");
             }},
            {"log submission after a failure",
             [](TFormMain &w) -> QWidget * {
                 w.SidePanelOpen();
                 w.SpeedButtonSubmitLogFilesClick();
                 // A failure text is longer than the success text, so both states are measured.
                 control<QLabel>(&w, "StaticTextSubmitResult")->setText("Submit failed. Error: -12029");
                 return control<QFrame>(&w, "PanelSubmitLogFiles");
             }},
            {"log submission after success",
             [](TFormMain &w) -> QWidget * {
                 w.SidePanelOpen();
                 w.SpeedButtonSubmitLogFilesClick();
                 control<QLabel>(&w, "StaticTextSubmitResult")->setText("Log files were submitted.");
                 return control<QFrame>(&w, "PanelSubmitLogFiles");
             }},
            {"firmware update",
             [](TFormMain &w) -> QWidget * {
                 w.SidePanelOpen();
                 w.SpeedButton2Click();
                 return control<QFrame>(&w, "PanelFirmwareUpdate");
             }},
            {"status strip after a run",
             [](TFormMain &w) -> QWidget * {
                 control<QFrame>(&w, "PanelStatus")->show();
                 control<QLabel>(&w, "StaticTextTestStatus")->setText("Completed");
                 // Three-digit counts give the widest numbers these labels are checked with.
                 control<QLabel>(&w, "StaticTextVerboseFailureStatus")->setText("Failure count = 999");
                 control<QLabel>(&w, "StaticTextLapStatus")->setText("Lap 999 of 999");
                 control<QLineEdit>(&w, "EditTerseSavedStatus")->setText("Terse report not saved");
                 control<QLineEdit>(&w, "EditVerboseSavedStatus")->setText("Verbose report not saved");
                 return control<QFrame>(&w, "PanelStatus");
             }},
            {"status strip, terse report",
             [](TFormMain &w) -> QWidget * {
                 control<QFrame>(&w, "PanelStatus")->show();
                 control<QLabel>(&w, "StaticTextTestStatus")->setText("Canceled");
                 // The terse variant swaps which failure label is visible, so each label is
                 // measured once.
                 control<QLabel>(&w, "StaticTextVerboseFailureStatus")->hide();
                 control<QLabel>(&w, "StaticTextTerseFailureStatus")->show();
                 control<QLabel>(&w, "StaticTextTerseFailureStatus")->setText("Failures found");
                 return control<QFrame>(&w, "PanelStatus");
             }},
            {"cancel question",
             [](TFormMain &w) -> QWidget * {
                 show(control<QFrame>(&w, "PanelAbortTestQuestion"));
                 return control<QFrame>(&w, "PanelAbortTestQuestion");
             }},
            {"unsaved-report question",
             [](TFormMain &w) -> QWidget * {
                 show(control<QFrame>(&w, "PanelSaveReportQuestion"));
                 return control<QFrame>(&w, "PanelSaveReportQuestion");
             }},
            {"completion panel, passed",
             [](TFormMain &w) -> QWidget * {
                 show(control<QFrame>(&w, "PanelTestComplete"));
                 // Each completion variant hides the other outcome's label, so the pass and fail
                 // texts are each measured alone.
                 control<QLabel>(&w, "StaticTextFail")->hide();
                 return control<QFrame>(&w, "PanelTestComplete");
             }},
            {"completion panel, failures",
             [](TFormMain &w) -> QWidget * {
                 show(control<QFrame>(&w, "PanelTestComplete"));
                 control<QLabel>(&w, "StaticTextPass")->hide();
                 return control<QFrame>(&w, "PanelTestComplete");
             }},
            {"key prompt",
             [](TFormMain &w) -> QWidget * {
                 show(control<QFrame>(&w, "PanelCabinetMemoryKeyPrompt"));
                 return control<QFrame>(&w, "PanelCabinetMemoryKeyPrompt");
             }},
            {"power-down dialog",
             [](TFormMain &w) -> QWidget * {
                 // The power-down dialog is its own top-level form, so it is shown and walked as
                 // its own root.
                 w.formTestComplete()->show();
                 return w.formTestComplete();
             }},
        };
    }

    // Created in init; the two history tests reset it to build their own window.
    std::unique_ptr<ShownWindow> m_ui;
};

QTEST_MAIN(TestTextFit)
#include "tst_textfit.moc"
