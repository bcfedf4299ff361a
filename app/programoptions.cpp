/*
 * Builds the help text, declares the program's one option and turns the command line into either
 * an exit code or values in ProgramOptions. answerCommandLine gets the first say, so help, version
 * and wrong options end the program before anything is checked here; file arguments are then
 * refused and the --quit-after value is checked.
 */
#include "programoptions.h"

#include "core/commandline.h"
#include "core/programfolder.h"
#include "history/seal/benchkey.h"

#include <QCommandLineParser>

namespace {
// With no key yet in the program folder, the help text still works and says when the key will
// exist.
QString benchFingerprintText()
{
    const std::shared_ptr<const BenchKey> key = BenchKey::read(programFolder());
    return key ? key->fingerprint() : QStringLiteral("none yet; the key is made at the program's first start");
}
} // namespace

std::optional<int> readProgramOptions(const QStringList &arguments, ProgramOptions *options)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("VEKO-5000 Test Manager: drives the VEKO-5000 bench tester and keeps its test reports.\n\n"
                       "Program folder (settings, log, last reports, templates): %1\nUser manual: %2\n"
                       "Bench key fingerprint (seals the test history's records): %3")
            .arg(programFolder(), manualFile(), benchFingerprintText()));
    const QCommandLineOption quitAfter(QStringLiteral("quit-after"),
                                       QStringLiteral("Close the window after this many milliseconds."),
                                       QStringLiteral("ms"));
    parser.addOption(quitAfter);
    if (const std::optional<int> answered = answerCommandLine(parser, arguments))
        return answered;
    if (!parser.positionalArguments().isEmpty())
        return commandLineUsageError(parser, QStringLiteral("The program takes no file arguments."));
    // Without the option, quitAfterMs keeps its -1 default, meaning the window is never closed by
    // a timer.
    if (!parser.isSet(quitAfter))
        return std::nullopt;
    bool ok = false;
    const int ms = parser.value(quitAfter).toInt(&ok);
    // "1500" stores 1500 and "0" stores 0, while "abc" (ok false) and "-5" are both answered with
    // the usage error.
    if (!ok || ms < 0)
        return commandLineUsageError(parser, QStringLiteral("--quit-after needs a number of milliseconds."));
    options->quitAfterMs = ms;
    return std::nullopt;
}
