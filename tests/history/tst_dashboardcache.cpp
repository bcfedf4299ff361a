// The dashboard's kept pages: found while fresh, none kept without a lifetime, the oldest going first when full.
#include "history/shop/dashboard/dashboardcache.h"

#include <QTest>

class TestDashboardCache : public QObject
{
    Q_OBJECT

private slots:
    // Each key is inserted with its own text as the page; found lists which of the three probed
    // keys come back, in probing order.
    void keptPages_data()
    {
        QTest::addColumn<qint64>("lifetimeMs");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<QStringList>("inserted"); // keys, each page its key's text
        QTest::addColumn<QStringList>("found");
        QTest::newRow("one page") << qint64(60000) << 4 << QStringList{"/"} << QStringList{"/"};
        QTest::newRow("no lifetime") << qint64(0) << 4 << QStringList{"/", "/?bench=A"} << QStringList();
        QTest::newRow("full: the oldest goes") << qint64(60000) << 2 << QStringList{"/", "/?bench=A", "/?bench=B"}
                                               << QStringList{"/?bench=A", "/?bench=B"};
        // Inserting / again replaces its entry, so two different keys still fit a capacity of two.
        QTest::newRow("a key again is no new page")
            << qint64(60000) << 2 << QStringList{"/", "/?bench=A", "/"} << QStringList{"/", "/?bench=A"};
        // Inserting / again makes it the newest, leaving /?bench=A the oldest, so that page goes
        // when /?bench=B arrives.
        QTest::newRow("a key again is the newest")
            << qint64(60000) << 2 << QStringList{"/", "/?bench=A", "/", "/?bench=B"} << QStringList{"/", "/?bench=B"};
    }

    void keptPages()
    {
        QFETCH(qint64, lifetimeMs);
        QFETCH(int, capacity);
        QFETCH(QStringList, inserted);
        QFETCH(QStringList, found);
        DashboardCache cache(capacity);
        for (const QString &key : inserted)
            cache.insert(key, key.toUtf8(), lifetimeMs);
        QStringList kept;
        // Probing in a fixed order makes kept comparable with found whatever the insertion order.
        for (const QString &key : QStringList{"/", "/?bench=A", "/?bench=B"}) {
            const std::optional<QByteArray> page = cache.find(key);
            if (!page)
                continue;
            // A found page must be its own key's text, so a page kept under the wrong key fails.
            QCOMPARE(*page, key.toUtf8());
            kept << key;
        }
        QCOMPARE(kept, found);
    }
};

QTEST_GUILESS_MAIN(TestDashboardCache)
#include "tst_dashboardcache.moc"
