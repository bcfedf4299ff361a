/*
 * Tests of the verbose and terse report views and of the main window's report buttons after a run.
 * init fills both views, shows the verbose one with its failure label, and enables the report
 * buttons while disabling the main menu button. The tests then work through switching views, the
 * Failures button's whole-word marker search, colours per line, copying a selection, following the
 * end while lines arrive, and closing a report with or without saving, checked through the window
 * state and the log file. Some tests build a standalone ReportView to check drawing and scrolling
 * apart from the window.
 */
#include "app/tformmain.h"
#include "controlfinder.h"
#include "reports/ui/reportview.h"
#include "shownwindow.h"
#include "uicontrols/controls.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

// The report views as a finished run leaves them: both filled, the named one shown, the report buttons on.
class TestReportViewing : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_ui = std::make_unique<ShownWindow>();
        TFormMain &w = m_ui->window;
        // The serial number is set so the close tests can tell whether closing clears it or keeps
        // it.
        control<QLineEdit>(&w, "EditSerialNumber")->setText("SN1");
        // The verbose lines hold markers in three spellings plus "fail**x", which the whole-word
        // search has to skip.
        for (const char *line :
             {"Header", "Check A Test    Fail**", "Check B Test    Pass", "FAIL** fail**x", "Check C Test    Fail**"})
            control<ReportView>(&w, "RichEditVerboseReport")->addLine(QString::fromLatin1(line));
        control<ReportView>(&w, "RichEditCondensedReport")->addLine("terse line");
        control<QFrame>(&w, "PanelStatus")->show();
        control<QLabel>(&w, "StaticTextVerboseFailureStatus")->show();
        control<ReportView>(&w, "RichEditVerboseReport")->show();
        for (QToolButton *on :
             {control<QToolButton>(&w, "SpeedButtonReportView"), control<QToolButton>(&w, "SpeedButtonCloseReport"),
              control<QToolButton>(&w, "SpeedButtonSaveReport"), control<QToolButton>(&w, "SpeedButtonFailures")})
            on->setEnabled(true);
        // The main menu stays disabled while a report is open; the close tests check that it comes
        // back.
        control<QToolButton>(&w, "SpeedButtonMainMenu")->setEnabled(false);
    }
    void cleanup() { m_ui.reset(); }

    void toggleSwapsViewsAndFailureTexts()
    {
        TFormMain &w = m_ui->window;
        // After one click the button reads "Terse" and the condensed view is shown, so the button
        // text names the view now shown.
        QTest::mouseClick(control<QToolButton>(&w, "SpeedButtonReportView"), Qt::LeftButton);
        QCOMPARE(control<QToolButton>(&w, "SpeedButtonReportView")->text(), QStringLiteral("Terse"));
        QVERIFY(control<ReportView>(&w, "RichEditCondensedReport")->isVisible() &&
                !control<ReportView>(&w, "RichEditVerboseReport")->isVisible());
        QVERIFY(control<QLabel>(&w, "StaticTextTerseFailureStatus")->isVisible() &&
                !control<QLabel>(&w, "StaticTextVerboseFailureStatus")->isVisible());
        // Both failure labels sit at the same position, so switching replaces one with the other
        // in place.
        QCOMPARE(control<QLabel>(&w, "StaticTextTerseFailureStatus")->pos(),
                 control<QLabel>(&w, "StaticTextVerboseFailureStatus")->pos());
        QTest::mouseClick(control<QToolButton>(&w, "SpeedButtonReportView"), Qt::LeftButton);
        QCOMPARE(control<QToolButton>(&w, "SpeedButtonReportView")->text(), QStringLiteral("Verbose"));
        QVERIFY(control<ReportView>(&w, "RichEditVerboseReport")->isVisible() &&
                !control<ReportView>(&w, "RichEditCondensedReport")->isVisible());
        QVERIFY(!control<QLabel>(&w, "StaticTextTerseFailureStatus")->isVisible() &&
                control<QLabel>(&w, "StaticTextVerboseFailureStatus")->isVisible());
    }

    void failuresWalksTheMarkersAndWraps()
    {
        TFormMain &w = m_ui->window;
        ReportView *view = control<ReportView>(&w, "RichEditVerboseReport");
        // Selection positions count the lines joined by single line feeds, so this joined text
        // gives the expected positions directly.
        const QString text = view->lines().join('\n');
        const int first = text.indexOf("Fail**");
        const int second = text.indexOf("FAIL**");
        const int third = text.lastIndexOf("Fail**");
        QVERIFY(first > 0 && second > first && third > second);
        QList<int> found;
        for (int press = 0; press < 4; ++press) {
            QTest::mouseClick(control<QToolButton>(&w, "SpeedButtonFailures"), Qt::LeftButton);
            QCOMPARE(view->selectedText().toLower(), QStringLiteral("fail**"));
            found << view->selectionStart();
        }
        // "fail**x" is not a whole word; case does not matter; the fourth press wraps to the first.
        QCOMPARE(found, (QList<int>{first, second, third, first}));
    }

    void failuresStartsSixOnFromTheCaret()
    {
        TFormMain &w = m_ui->window;
        ReportView *view = control<ReportView>(&w, "RichEditVerboseReport");
        const QString text = view->lines().join('\n');
        // With the caret two characters into the first marker, the next press must pick the second
        // marker instead of selecting the one the caret is already in.
        view->setCursorPosition(text.indexOf("Fail**") + 2);
        QTest::mouseClick(control<QToolButton>(&w, "SpeedButtonFailures"), Qt::LeftButton);
        QCOMPARE(view->selectionStart(), text.indexOf("FAIL**"));
    }

    void failuresWithoutMarkerChangesNothing()
    {
        TFormMain &w = m_ui->window;
        // The condensed view holds only "terse line", so it contains no marker.
        QTest::mouseClick(control<QToolButton>(&w, "SpeedButtonReportView"), Qt::LeftButton);
        ReportView *view = control<ReportView>(&w, "RichEditCondensedReport");
        view->setCursorPosition(3);
        QTest::mouseClick(control<QToolButton>(&w, "SpeedButtonFailures"), Qt::LeftButton);
        QCOMPARE(view->cursorPosition(), 3);
        // Without a match, the caret stays at 3 and no selection is made.
        QVERIFY(!view->hasSelection());
    }

    // A marker far down the report is scrolled into sight and selected.
    void failuresScrollsToTheMarker()
    {
        TFormMain &w = m_ui->window;
        ReportView *view = control<ReportView>(&w, "RichEditVerboseReport");
        view->clearLines();
        for (int i = 0; i < 400; ++i)
            view->addLine(i == 300 ? QStringLiteral("Check %1 Test    Fail**").arg(i)
                                   : QStringLiteral("line %1").arg(i));
        view->setCursorPosition(0);
        QCOMPARE(view->firstShownLine(), 0);
        QTest::mouseClick(control<QToolButton>(&w, "SpeedButtonFailures"), Qt::LeftButton);
        QCOMPARE(view->lineAt(view->selectionStart()), 300);
        QCOMPARE(view->selectedText(), QStringLiteral("Fail**"));
        QVERIFY(view->viewport()->rect().contains(view->lineRect(300)));
        // The view also takes keyboard focus, so the selected marker stays visible as the active
        // selection.
        QCOMPARE(w.focusWidget(), view);
    }

    // Each line is painted in its own colour: a red line stays red among black ones.
    void linesArePaintedInTheirColours()
    {
        // addLine splits on "\r\n", "\r", "\n" and U+2029 alike, and a trailing "\n" yields an
        // empty line, as the expected eight lines show.
        ReportView view;
        view.resize(400, 300);
        view.addLine("black");
        view.setWritingColour(Qt::red);
        view.addLine(QStringLiteral("red 1\r\nred 2\rred 3") + QChar(0x2029) + "red 4");
        view.addLine("");
        view.setWritingColour(Qt::black);
        view.addLine("black again\n");
        QCOMPARE(view.lines(), (QStringList{"black", "red 1", "red 2", "red 3", "red 4", "", "black again", ""}));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setCursorPosition(0);
        // Lines are checked against the pixels actually drawn in the viewport, not just the colour
        // stored for each line.
        const QImage picture = view.viewport()->grab().toImage();
        const auto inks = [&](int line) {
            bool red = false;
            bool dark = false;
            // Dropping the band's bottom row keeps the scan from picking up pixels of the next
            // line.
            const QRect band = view.lineRect(line).adjusted(0, 0, 0, -1);
            for (int y = band.top(); y <= band.bottom(); ++y) {
                // The scan skips the two leftmost columns, where the caret set at position 0 would
                // be drawn.
                for (int x = band.left() + 2; x <= band.right(); ++x) {
                    const QColor c = picture.pixelColor(x, y);
                    // A pixel counts as red when red is above 150 and green and blue are below
                    // 100; as dark when all three are below 100. Red wins when a band has both.
                    red |= c.red() > 150 && c.green() < 100 && c.blue() < 100;
                    dark |= c.red() < 100 && c.green() < 100 && c.blue() < 100;
                }
            }
            return red ? QStringLiteral("red") : dark ? QStringLiteral("black") : QStringLiteral("none");
        };
        const QStringList painted{inks(0), inks(1), inks(4), inks(5), inks(6)};
        QCOMPARE(painted, (QStringList{"black", "red", "red", "none", "black"}));
        QCOMPARE(view.lineColour(5), QColor(Qt::red));
        view.clearLines();
        QCOMPARE(view.lineCount(), 0);
        QCOMPARE(view.cursorPosition(), 0);
        // clearLines also resets the cursor and the colour used for writing, so the next run
        // starts in black.
        QCOMPARE(view.writingColour(), QColor(Qt::black));
    }

    // What is selected, by the program, the mouse or the keyboard, is copied exactly, across lines.
    void selectionIsCopiedExactly()
    {
        ReportView view;
        view.resize(400, 300);
        for (const char *line : {"first line", "", "third line", "fourth"})
            view.addLine(QString::fromLatin1(line));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QString text = view.lines().join('\n');

        // The end of the selection is exclusive: indexOf("third") + 5 stops right after "third",
        // and the empty line in between shows up as two line feeds.
        view.setSelection(text.indexOf("line"), text.indexOf("third") + 5);
        QCOMPARE(view.selectedText(), QStringLiteral("line\n\nthird"));
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("line\n\nthird"));

        // Shift with the arrows extends the selection from the caret.
        view.setCursorPosition(text.indexOf("third"));
        // From the start of "third line", Shift+Down reaches the start of "fourth" and Shift+End
        // extends to its end.
        QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(&view, Qt::Key_End, Qt::ShiftModifier);
        QCOMPARE(view.selectedText(), QStringLiteral("third line\nfourth"));

        // Dragging from the start of the first line to past the end of the third.
        const QRect first = view.lineRect(0);
        const QRect third = view.lineRect(2);
        QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(first.left(), first.center().y()));
        // Releasing 40 pixels past the end of the third line's text selects up to that line's end
        // and no further.
        QTest::mouseMove(view.viewport(), QPoint(third.right() + 40, third.center().y()));
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier,
                            QPoint(third.right() + 40, third.center().y()));
        QCOMPARE(view.selectedText(), QStringLiteral("first line\n\nthird line"));

        QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), text);
    }

    // While lines arrive the view shows the end of the report; the longest line sets the horizontal range.
    void followsTheEndAndReachesTheLongestLine()
    {
        ReportView view;
        view.resize(400, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        for (int i = 0; i < 200; ++i)
            view.addLine(QStringLiteral("line %1").arg(i));
        // QTRY_VERIFY waits, because scrolling to the end may happen after addLine returns.
        QTRY_VERIFY(view.viewport()->rect().contains(view.lineRect(199)));
        QVERIFY(view.firstShownLine() > 150);
        // All of these short lines fit in 400 pixels, so there is no horizontal range yet.
        QCOMPARE(view.horizontalScrollBar()->maximum(), 0);

        const QString longLine = QStringLiteral("wide ") + QString(300, QLatin1Char('x')) + QStringLiteral(" end");
        view.addLine(longLine);
        QTRY_VERIFY(view.viewport()->rect().contains(view.lineRect(200).bottomLeft()));
        // At the end of the horizontal range the long line's end is in sight, and not far inside it.
        QScrollBar *bar = view.horizontalScrollBar();
        bar->setValue(bar->maximum());
        const QRect wide = view.lineRect(200);
        QVERIFY(wide.right() < view.viewport()->width());
        // At the maximum, the long line ends inside the viewport but within three 'x' widths of
        // its right edge, so the range is no longer than the longest line needs.
        QVERIFY(wide.right() > view.viewport()->width() - 3 * view.fontMetrics().horizontalAdvance('x'));
    }

    // The operator moves away from the end while lines arrive: the view stays where they put it and its Follow
    // button shows, until they come back to the end, after which it follows again.
    void holdsWhereTheOperatorScrolled_data()
    {
        // Each row pairs a way of leaving the end with a way of coming back to it, giving the
        // view's following state several paths in both directions.
        QTest::addColumn<QString>("away");
        QTest::addColumn<QString>("back");
        QTest::newRow("wheel, then Follow") << "wheel"
                                            << "follow button";
        QTest::newRow("Page Up, then Ctrl+End") << "page up"
                                                << "ctrl+end";
        QTest::newRow("scroll bar, then scroll bar to the end") << "scroll bar"
                                                                << "scroll bar";
        QTest::newRow("a line selected, then wheel to the end") << "selection"
                                                                << "wheel";
        QTest::newRow("a click on the last line in sight, then Follow") << "click"
                                                                        << "follow button";
    }
    void holdsWhereTheOperatorScrolled()
    {
        QFETCH(QString, away);
        QFETCH(QString, back);
        ReportView view;
        view.resize(400, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setFocus();
        int next = 0;
        // Each batch ends with showAddedLines, which is where the view either scrolls to the end
        // or holds its place and shows the Follow button.
        const auto addLines = [&](int count) {
            for (int end = next + count; next < end; ++next)
                view.addLine(QStringLiteral("line %1").arg(next));
            view.showAddedLines();
        };
        const auto wheel = [&](int delta) {
            const QPoint at = view.viewport()->rect().center();
            // A positive angle delta of 120 is one wheel notch toward the top of the report; -120
            // goes toward the end.
            QWheelEvent event(at, view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(view.viewport(), &event);
        };
        addLines(300);
        QVERIFY(view.isFollowing());
        QCOMPARE(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());

        if (away == "wheel")
            wheel(120);
        else if (away == "page up")
            QTest::keyClick(&view, Qt::Key_PageUp);
        else if (away == "scroll bar")
            view.verticalScrollBar()->setValue(40);
        else if (away == "selection")
            view.setSelection(view.lineStart(120), view.lineStart(121));
        else if (away == "click")
            QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier,
                              view.lineRect(view.firstShownLine() + 3).center());
        // Whatever moved the view, the line now at the top must stay there while more lines
        // arrive.
        const int held = view.firstShownLine();
        QVERIFY(!view.isFollowing());
        // The Follow button only appears once lines arrive while the view is holding, not as soon
        // as the operator moves away.
        QVERIFY(!view.followButton()->isVisible());

        addLines(100);
        QCOMPARE(view.firstShownLine(), held);
        QVERIFY(view.followButton()->isVisible());
        addLines(100);
        QCOMPARE(view.firstShownLine(), held);

        if (back == "follow button")
            QTest::mouseClick(view.followButton(), Qt::LeftButton);
        else if (back == "ctrl+end")
            QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
        else if (back == "scroll bar")
            view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
        else if (back == "wheel")
            for (int step = 0; step < 200 && !view.isFollowing(); ++step)
                wheel(-120);
        QVERIFY(view.isFollowing());
        QVERIFY(!view.followButton()->isVisible());
        addLines(50);
        QVERIFY(view.viewport()->rect().contains(view.lineRect(next - 1)));
        // isHidden checks that the button was hidden explicitly, not merely that it cannot be
        // seen.
        QVERIFY(view.followButton()->isHidden());
    }

    void closeWithASavedReportClosesAtOnce_data()
    {
        // The tags given to each view; in both rows one view gets 1 and the other 0.
        QTest::addColumn<int>("verboseSaved");
        QTest::addColumn<int>("terseSaved");
        QTest::newRow("only terse saved") << 0 << 1;
        QTest::newRow("only verbose saved") << 1 << 0;
    }
    // One view with a tag of 1 is enough for Close to skip the question and reset the window
    // straight away: views hidden, serial number cleared so Start is off, logo shown instead of
    // the status panel, and the report buttons disabled.
    void closeWithASavedReportClosesAtOnce()
    {
        QFETCH(int, verboseSaved);
        QFETCH(int, terseSaved);
        TFormMain &w = m_ui->window;
        setTag(control<ReportView>(&w, "RichEditVerboseReport"), verboseSaved);
        setTag(control<ReportView>(&w, "RichEditCondensedReport"), terseSaved);
        QTest::mouseClick(control<QToolButton>(&w, "SpeedButtonCloseReport"), Qt::LeftButton);
        QVERIFY(!control<QFrame>(&w, "PanelSaveReportQuestion")->isVisible());
        QVERIFY(!control<ReportView>(&w, "RichEditVerboseReport")->isVisible() &&
                !control<ReportView>(&w, "RichEditCondensedReport")->isVisible());
        QVERIFY(control<QLineEdit>(&w, "EditSerialNumber")->text().isEmpty());
        QVERIFY(!control<QToolButton>(&w, "SpeedButtonStartTest")->isEnabled());
        QVERIFY(control<QLabel>(&w, "ImageNILOLogo")->isVisible() && !control<QFrame>(&w, "PanelStatus")->isVisible());
        QVERIFY(control<QFrame>(&w, "PanelTop")->isEnabled() &&
                control<QToolButton>(&w, "SpeedButtonMainMenu")->isEnabled());
        for (QToolButton *off :
             {control<QToolButton>(&w, "SpeedButtonCloseReport"), control<QToolButton>(&w, "SpeedButtonSaveReport"),
              control<QToolButton>(&w, "SpeedButtonReportView"), control<QToolButton>(&w, "SpeedButtonFailures")})
            QVERIFY(!off->isEnabled());
        // The log may not exist at all; if it does, it must not record a close without saving.
        QVERIFY(!QFile::exists(w.logFileName()) || !readLog().contains("Report closed without saving"));
    }

    // init sets no tags, so the report counts as unsaved: Close shows the question panel, disables
    // the top panel and hides the verbose view.
    void unsavedCloseAsksAndYesLogs()
    {
        TFormMain &w = m_ui->window;
        QTest::mouseClick(control<QToolButton>(&w, "SpeedButtonCloseReport"), Qt::LeftButton);
        QVERIFY(control<QFrame>(&w, "PanelSaveReportQuestion")->isVisible() &&
                control<QFrame>(&w, "PanelSaveReportQuestion")->isEnabled());
        QVERIFY(!control<QFrame>(&w, "PanelTop")->isEnabled());
        // The panel is centred horizontally in integer pixels; for example, a window 800 wide and
        // a panel 300 wide give x = 400 - 150 = 250.
        QCOMPARE(control<QFrame>(&w, "PanelSaveReportQuestion")->x(),
                 w.width() / 2 - control<QFrame>(&w, "PanelSaveReportQuestion")->width() / 2);
        QVERIFY(!control<ReportView>(&w, "RichEditVerboseReport")->isVisible());
        QTest::mouseClick(control<QToolButton>(&w, "SpeedButtonReportSavedYes"), Qt::LeftButton);
        QVERIFY(!control<QFrame>(&w, "PanelSaveReportQuestion")->isVisible());
        QVERIFY(control<QLineEdit>(&w, "EditSerialNumber")->text().isEmpty() &&
                !control<QToolButton>(&w, "SpeedButtonStartTest")->isEnabled());
        QVERIFY(control<QFrame>(&w, "PanelTop")->isEnabled() && control<QLabel>(&w, "ImageNILOLogo")->isVisible());
        // Answering Yes resets the window like a saved close and writes the line with a CRLF
        // ending at the end of the log.
        QVERIFY(readLog().endsWith("Report closed without saving\r\n"));
    }

    // Answering No returns to the view that was shown before Close, here the condensed one after
    // the toggle, and keeps the serial number, the report buttons and the log unchanged.
    void unsavedCloseNoBringsBackTheNamedView()
    {
        TFormMain &w = m_ui->window;
        QTest::mouseClick(control<QToolButton>(&w, "SpeedButtonReportView"), Qt::LeftButton);
        QTest::mouseClick(control<QToolButton>(&w, "SpeedButtonCloseReport"), Qt::LeftButton);
        QTest::mouseClick(control<QToolButton>(&w, "SpeedButtonReportSavedNo"), Qt::LeftButton);
        QVERIFY(control<ReportView>(&w, "RichEditCondensedReport")->isVisible() &&
                !control<ReportView>(&w, "RichEditVerboseReport")->isVisible());
        QVERIFY(control<QFrame>(&w, "PanelTop")->isEnabled() &&
                control<QToolButton>(&w, "SpeedButtonMainMenu")->isEnabled());
        QVERIFY(control<QToolButton>(&w, "SpeedButtonCloseReport")->isEnabled() &&
                control<QToolButton>(&w, "SpeedButtonSaveReport")->isEnabled());
        QCOMPARE(control<QLineEdit>(&w, "EditSerialNumber")->text(), QStringLiteral("SN1"));
        QVERIFY(!QFile::exists(w.logFileName()) || !readLog().contains("Report closed"));
    }

private:
    // Returns an empty array when the log cannot be opened, so callers also check that the file
    // exists.
    QByteArray readLog()
    {
        QFile log(m_ui->window.logFileName());
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }

    // Owns the window built in init for one test function or data row; cleanup destroys it.
    std::unique_ptr<ShownWindow> m_ui;
};

QTEST_MAIN(TestReportViewing)
#include "tst_reportviewing.moc"
