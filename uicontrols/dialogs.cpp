/*
 * RealDialogs answers each Dialogs call with a real modal Qt box or file dialog, and passes shell
 * opening to openWithDesktop. dialogs() returns the replacement set through setDialogs when there
 * is one, and otherwise a RealDialogs built on first use. Callers should fetch dialogs() at each
 * use, so that a replacement installed later takes effect.
 */
#include "dialogs.h"

#include "desktopopener.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace {
class RealDialogs : public Dialogs
{
public:
    void message(QWidget *parent, const QString &text) override
    {
        QMessageBox::information(parent, QStringLiteral("VEKO-5000 Test Manager"), text);
    }

    void error(QWidget *parent, const QString &text) override
    {
        QMessageBox::critical(parent, QStringLiteral("VEKO-5000 Test Manager"), text);
    }

    int exec(QDialog *dialog) override { return dialog->exec(); }

    QString saveFileName(QWidget *parent, const QString &title, const QString &proposedPath, const QString &filter,
                         const QString &defaultSuffix) override
    {
        QFileDialog dialog(parent, title, proposedPath, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(defaultSuffix);
        // Preselecting the proposed path fills in the file name. The default suffix is added when
        // the operator types a name without one.
        dialog.selectFile(proposedPath);
        // Cancelling, or accepting with no file, gives the empty string that the interface reads
        // as cancelled.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().constFirst();
    }

    QString openFileName(QWidget *parent, const QString &filter) override
    {
        return QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
    }

    QString existingFolder(QWidget *parent) override
    {
        return QFileDialog::getExistingDirectory(parent, QString(), QString(),
                                                 QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    }

    bool openWithShell(const QString &pathOrUrl) override { return openWithDesktop(pathOrUrl); }
};

// This pointer is not owned; whoever installs a replacement must keep it alive until it is
// replaced or reset to nullptr.
Dialogs *installed = nullptr;
} // namespace

Dialogs &dialogs()
{
    static RealDialogs real;
    return installed ? *installed : real;
}

void setDialogs(Dialogs *replacement)
{
    installed = replacement;
}
