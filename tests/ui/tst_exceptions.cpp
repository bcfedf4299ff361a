/*
 * Checks that exceptions escaping an event handler are reported as error boxes and that the
 * program keeps delivering events, with a VekoApplication as the application object.
 * ThrowingObject throws a std::runtime_error on its first User event and an int on its second. The
 * recorded error texts must be the exception's message and then an empty string for the
 * non-standard throw.
 */
#include "app/vekoapplication.h"
#include "recordingdialogs.h"

#include <QEvent>
#include <QTest>

#include <stdexcept>

namespace {
class ThrowingObject : public QObject
{
public:
    int handled = 0;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        // The counter is raised before throwing, so it counts deliveries that reached the handler
        // even though none of them returns.
        ++handled;
        if (handled == 1)
            throw std::runtime_error("tester port vanished");
        throw 42;
    }
};
} // namespace

class TestExceptions : public QObject
{
    Q_OBJECT

private slots:
    void escapedExceptionsAreShownAndTheProgramGoesOn()
    {
        RecordingDialogs dialogs;
        ThrowingObject target;
        QEvent first(QEvent::User);
        QCoreApplication::sendEvent(&target, &first);
        QEvent second(QEvent::User);
        QCoreApplication::sendEvent(&target, &second);
        QCOMPARE(target.handled, 2);
        QCOMPARE(dialogs.errors, (QStringList{"tester port vanished", QString()}));
    }
};

int main(int argc, char *argv[])
{
    VekoApplication application(argc, argv);
    TestExceptions test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_exceptions.moc"
