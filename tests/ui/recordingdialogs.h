/*
 * Installs itself as the program's dialog handler for as long as it lives: the constructor hands
 * itself to setDialogs, and the destructor sets the handler back to none, even if another one was
 * installed in between. Each call appends what it was given to a public list and returns the
 * answer the test stored in the matching field.
 */
#pragma once

#include "uicontrols/dialogs.h"

#include <QStringList>

#include <functional>

// Answers the program's dialogs without a modal loop and records what was asked.
class RecordingDialogs : public Dialogs
{
public:
    RecordingDialogs() { setDialogs(this); }
    ~RecordingDialogs() override { setDialogs(nullptr); }

    void message(QWidget *, const QString &text) override { messages << text; }
    void error(QWidget *, const QString &text) override { errors << text; }
    // When no execAnswer is set, every dialog returns 1.
    int exec(QDialog *dialog) override { return execAnswer ? execAnswer(dialog) : 1; }
    QString saveFileName(QWidget *, const QString &title, const QString &proposedPath, const QString &filter,
                         const QString &defaultSuffix) override
    {
        saveRequests << QStringList{title, proposedPath, filter, defaultSuffix};
        return saveAnswer;
    }
    QString openFileName(QWidget *, const QString &filter) override
    {
        openFilters << filter;
        return openAnswer;
    }
    QString existingFolder(QWidget *) override { return folderAnswer; }
    bool openWithShell(const QString &pathOrUrl) override
    {
        opened << pathOrUrl;
        return shellAnswer;
    }

    QStringList messages;
    QStringList errors;
    QStringList opened;
    QList<QStringList> saveRequests;
    QStringList openFilters;
    QString saveAnswer;
    QString openAnswer;
    QString folderAnswer;
    bool shellAnswer = true;
    std::function<int(QDialog *)> execAnswer;
};
