#pragma once

#include <QString>

class QDialog;
class QWidget;

// Every modal dialog and shell call of the program goes through here, so tests can answer them without a
// real modal loop and see what the program asked.
class Dialogs
{
public:
    virtual ~Dialogs() = default;
    // A message box with an OK button; returns when the operator has closed it.
    virtual void message(QWidget *parent, const QString &text) = 0;
    // The error box for an exception that escaped a handler.
    virtual void error(QWidget *parent, const QString &text) = 0;
    // Shows a modal dialog; returns its result code.
    virtual int exec(QDialog *dialog) = 0;
    // Empty result: cancelled.
    virtual QString saveFileName(QWidget *parent, const QString &title, const QString &proposedPath,
                                 const QString &filter, const QString &defaultSuffix) = 0;
    virtual QString openFileName(QWidget *parent, const QString &filter) = 0;
    virtual QString existingFolder(QWidget *parent) = 0;
    // Opens a document or web address with the desktop's default application.
    virtual bool openWithShell(const QString &pathOrUrl) = 0;
};

Dialogs &dialogs();
// nullptr restores the real dialogs; the caller keeps ownership.
void setDialogs(Dialogs *replacement);
