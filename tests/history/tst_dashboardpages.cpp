// The dashboard's pages read back as XML: hostile values from the database come back as the same text and never
// as markup, figure cells equal the command line's, and the Pareto's bars link to the runs behind them.
#include "history/shop/dashboard/dashboardhtml.h"
#include "history/shop/dashboard/dashboardpages.h"
#include "overview/gridpainter.h"

#include <QTest>
#include <QUrlQuery>
#include <QXmlStreamReader>

namespace {
// What a page holds, read as XML: every text, every element's name and every attribute.
struct Parsed
{
    // All character data in document order, with entities already decoded by the reader.
    QString text;
    QStringList elements;
    // Every attribute of every element, as name and value, in the order met.
    QList<std::pair<QString, QString>> attributes;
    // Empty when the page read as well-formed XML to its end.
    QString error;
};

// A page that is not well-formed XML stops the reader, and the error is kept for the caller to
// report.
Parsed parse(const QString &html)
{
    Parsed parsed;
    QXmlStreamReader reader(html);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isCharacters())
            parsed.text += reader.text();
        if (!reader.isStartElement())
            continue;
        parsed.elements << reader.name().toString();
        for (const QXmlStreamAttribute &attribute : reader.attributes())
            parsed.attributes.append({attribute.name().toString(), attribute.value().toString()});
    }
    if (reader.hasError())
        parsed.error = reader.errorString();
    return parsed;
}

// The hostile value fills every free-text field a run list shows.
RunSummary summary(const QString &hostile)
{
    RunSummary run;
    run.runId = QStringLiteral("0b5d7c9e-0000-4000-8000-000000000001");
    run.startedAt = QDateTime(QDate(2026, 3, 2), QTime(8, 0), Qt::UTC);
    run.serialNumber = hostile;
    run.model = hostile;
    run.bench = hostile;
    run.failures = 1;
    run.outcome = RunOutcome::Failed;
    return run;
}

// The hostile value fills every text field a run page prints, both reports included; the two
// verdicts, the first passed and the second failed, are read as laps 1 and 2 by
// checksByLapsIsTheOverviewPicture.
RunRecord record(const QString &hostile)
{
    RunRecord run;
    run.runId = QStringLiteral("0b5d7c9e-0000-4000-8000-000000000001");
    run.model = hostile;
    run.serialNumber = hostile;
    run.testedBy = hostile;
    run.terseReport = hostile.toUtf8() + "\r\n";
    run.verboseReport = "Serial " + hostile.toUtf8() + "\r\n";
    run.checks = {{0, 3, hostile, true}, {1, 3, hostile, false}};
    return run;
}
} // namespace

class TestDashboardPages : public QObject
{
    Q_OBJECT

private slots:
    void hostileValuesStayText_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("script") << QStringLiteral("<script>alert(1)</script>");
        QTest::newRow("attribute breakout") << QStringLiteral("\"><img src=x onerror=alert(1)>");
        QTest::newRow("single quote") << QStringLiteral("' onmouseover='alert(1)");
        // Text that already looks escaped must come back with its ampersands, so the page must
        // escape it again rather than pass it through.
        QTest::newRow("entity") << QStringLiteral("&lt;b&gt; &amp;");
        // Placeholders catch a page built with QString::arg that substitutes later arguments into
        // an earlier value.
        QTest::newRow("placeholders") << QStringLiteral("%1 %2 %10");
        QTest::newRow("non-Latin") << QStringLiteral("Ünit 号 <b>");
    }

    void hostileValuesStayText()
    {
        QFETCH(QString, value);
        ParetoRow bar;
        bar.command = 3;
        // The value is the bar's check name, so the shop page's Pareto must print it.
        bar.name = value;
        bar.failedVerdicts = 2;
        bar.share = bar.cumulativeShare = 1;
        const QStringList pages = {runListPageHtml(value, {summary(value)}), runPageHtml(record(value)),
                                   shopPageHtml({}, {bar}, {})};
        for (const QString &page : pages) {
            const Parsed parsed = parse(page);
            QVERIFY2(parsed.error.isEmpty(), qPrintable(parsed.error));
            // Since the reader decodes entities, an escaped value reads back whole as text.
            QVERIFY(parsed.text.contains(value));
            QVERIFY(!parsed.elements.contains(QStringLiteral("script")));
            QVERIFY(!parsed.elements.contains(QStringLiteral("img")));
            QVERIFY(!parsed.elements.contains(QStringLiteral("b")));
            // An attribute name starting with "on" would be an event handler the value had
            // smuggled in.
            for (const auto &[name, attributeValue] : parsed.attributes)
                QVERIFY2(!name.startsWith(QLatin1String("on")), qPrintable(name));
        }
    }

    // A unit link carries the model and serial number back unchanged, whatever they hold.
    void linksCarryValuesWhole()
    {
        // Characters that mean something in a query (&, =, #, + and %) plus a non-ASCII letter.
        const QString serial = QStringLiteral("A&B=C #1 +2 %41 ü");
        const QUrl url(dashboardLink(QStringLiteral("/unit"), {{QStringLiteral("serial"), serial}}));
        QCOMPARE(url.path(), QStringLiteral("/unit"));
        // FullyDecoded undoes all percent-encoding, so the value compares as the original text.
        QCOMPARE(QUrlQuery(url).queryItemValue(QStringLiteral("serial"), QUrl::FullyDecoded), serial);
    }

    void figureCellsEqualTheCommandLine()
    {
        YieldFigures yield;
        yield.total.unitsCertified = 3;
        yield.total.firstPassUnits = 2;
        yield.total.finalPassUnits = 3;
        yield.total.certifications = 4;
        const FigureTable table = yieldTable(yield);
        QXmlStreamReader reader(figureTableHtml(table));
        QStringList cells;
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isStartElement() && reader.name() == QLatin1String("td"))
                cells << reader.readElementText(QXmlStreamReader::IncludeChildElements);
        }
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
        QStringList expected;
        // Row by row and then column by column, the order in which the td elements appear in the
        // table.
        for (int row = 0; row < table.rows.size(); ++row)
            for (int column = 0; column < table.columns.size(); ++column)
                expected << figureCellText(table, row, column);
        QCOMPARE(cells, expected);
    }

    // Bars in the Pareto's order, heights in proportion to the shares, each linking to its check's failed runs.
    void paretoBarsLinkToTheirRuns()
    {
        QList<ParetoRow> pareto(2);
        pareto[0].command = 17;
        pareto[0].failedVerdicts = 3;
        // Shares 0.75 and 0.25, so the first bar must stand three times as tall as the second.
        pareto[0].share = 0.75;
        pareto[1].command = 4;
        pareto[1].failedVerdicts = 1;
        pareto[1].share = 0.25;
        QXmlStreamReader reader(paretoSvg(pareto));
        QStringList links;
        QList<double> heights;
        QStringList commands;
        while (!reader.atEnd()) {
            reader.readNext();
            if (!reader.isStartElement())
                continue;
            if (reader.name() == QLatin1String("a"))
                links << reader.attributes().value(QStringLiteral("href")).toString();
            if (reader.name() == QLatin1String("rect")) {
                heights << reader.attributes().value(QStringLiteral("height")).toDouble();
                commands << reader.attributes().value(QStringLiteral("data-command")).toString();
            }
        }
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
        QCOMPARE(commands, QStringList({"17", "4"}));
        QCOMPARE(links, QStringList({paretoRunsLink(17), paretoRunsLink(4)}));
        QCOMPARE(QUrlQuery(QUrl(links.first())).queryItemValue(QStringLiteral("command")), QStringLiteral("17"));
        QCOMPARE(heights.size(), 2);
        QCOMPARE(heights.at(0), 3 * heights.at(1));
    }

    // A run's page shows the run overview's own picture of it: the check named beside its row, lap 1's passed
    // verdict in the overview's passed colour left of lap 2's failed one in its failed colour.
    void checksByLapsIsTheOverviewPicture()
    {
        // The colours come from the overview's own cell painting, as names like #rrggbb, so the
        // page must draw with the same ones.
        const QString passed = cellColour(CellState::Passed).name();
        const QString failed = cellColour(CellState::Failed).name();
        const QString svg = checksByLapsSvg(record(QStringLiteral("Relay test")));
        QVERIFY(svg.startsWith(QLatin1String("<svg")));
        QXmlStreamReader reader(svg);
        QStringList fills; // of the groups the reader is in, innermost last
        QStringList cells; // colour@x of each cell drawn in a verdict's colour
        QString text;
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isCharacters())
                text += reader.text();
            // Popping on each closing g keeps fills matched to the groups still open.
            if (reader.isEndElement() && reader.name() == QLatin1String("g"))
                fills.removeLast();
            if (!reader.isStartElement())
                continue;
            const QXmlStreamAttributes attributes = reader.attributes();
            if (reader.name() == QLatin1String("g"))
                fills << attributes.value(QStringLiteral("fill")).toString();
            // A rect without its own fill takes the innermost group's fill, so that is the colour
            // it is drawn in.
            const QString fill = fills.isEmpty() ? QString() : fills.last();
            if (reader.name() == QLatin1String("rect") && (fill == passed || fill == failed))
                cells << fill + QLatin1Char('@') + attributes.value(QStringLiteral("x")).toString();
        }
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
        QVERIFY(text.contains(QLatin1String("Relay test")));
        // Exactly two verdict-coloured cells: one for each of the record's two verdicts.
        QCOMPARE(cells.size(), 2);
        QCOMPARE(cells.at(0).section('@', 0, 0), passed);
        QCOMPARE(cells.at(1).section('@', 0, 0), failed);
        // The passed cell's x is smaller than the failed cell's, putting lap 1 to the left of lap
        // 2.
        QVERIFY(cells.at(0).section('@', 1).toDouble() < cells.at(1).section('@', 1).toDouble());
    }
};

QTEST_MAIN(TestDashboardPages)
#include "tst_dashboardpages.moc"
