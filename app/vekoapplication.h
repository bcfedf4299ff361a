#pragma once

#include <QApplication>

// An exception that escapes an event handler is shown in an error box and the program goes on.
class VekoApplication : public QApplication
{
    Q_OBJECT
public:
    VekoApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

void showExceptionBox(const QString &message);
