#include "desktopopener.h"

#include <QDesktopServices>
#include <QFile>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// xdg-open answers at once when it hands the file on or finds no application for it.
constexpr int OpenerWaitMs = 2000;

// Between fork and exec only async-signal-safe calls: the program may run other threads.
[[noreturn]] void runAndReport(char *const argv[], int reportFd)
{
    // The middle process ends at once, so the program can reap it; the reporter below is then nobody's child
    // of ours, and neither is the opener, so none is left a zombie or ended with the program.
    if (setsid() < 0 || fork() != 0)
        _exit(0);
    const pid_t opener = fork();
    if (opener < 0)
        _exit(0);
    if (opener == 0) {
        execv(argv[0], argv);
        _exit(127);
    }
    // The program may have stopped listening; the report is then dropped without a signal, and without the
    // program's own signal handlers, which this copy of it inherited.
    signal(SIGPIPE, SIG_IGN);
    int status = 0;
    while (waitpid(opener, &status, 0) < 0) {
        if (errno != EINTR)
            _exit(0);
    }
    const char ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : 0;
    (void)!write(reportFd, &ok, 1);
    _exit(0);
}
} // namespace

bool runOpener(const QString &opener, const QString &pathOrUrl, int waitMs)
{
    const QString program = QStandardPaths::findExecutable(opener);
    if (program.isEmpty())
        return false;
    QByteArray programBytes = QFile::encodeName(program);
    QByteArray argument = QFile::encodeName(pathOrUrl);
    char *const argv[] = {programBytes.data(), argument.data(), nullptr};

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return false;
    const pid_t middle = fork();
    if (middle == 0) {
        close(report[0]);
        runAndReport(argv, report[1]);
    }
    close(report[1]);
    if (middle < 0) {
        close(report[0]);
        return false;
    }
    while (waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
    }

    pollfd readable{report[0], POLLIN, 0};
    int ready;
    do
        ready = poll(&readable, 1, waitMs);
    while (ready < 0 && errno == EINTR);
    bool opened = true; // still running: the opener holds the application in the foreground
    if (ready > 0) {
        char ok = 0;
        // End of the pipe without a report: the reporter could not wait for the opener.
        opened = read(report[0], &ok, 1) == 1 && ok == 1;
    }
    close(report[0]);
    return opened;
}

bool openWithDesktop(const QString &pathOrUrl)
{
    const bool isAddress = pathOrUrl.contains(QStringLiteral("://"));
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        return QDesktopServices::openUrl(isAddress ? QUrl(pathOrUrl) : QUrl::fromLocalFile(pathOrUrl));
    return runOpener(QStringLiteral("xdg-open"), pathOrUrl, OpenerWaitMs);
}
