/*
 * Parses the command line into RunOptions. Help, version and usage errors return an exit code, and
 * a valid line fills the options and returns nothing. The checks run in order: no positional
 * arguments, model and serial present, a known model, a non-blank serial, the laps count, then the
 * diagnostics numbers. The first check that fails is the one reported. Every field except
 * diagnostics is written only after all checks have passed.
 */
#include "runoptions.h"

#include "core/commandline.h"
#include "testrun/checkselection.h"

#include <QCommandLineParser>
#include <QRegularExpression>

namespace {
// The stored model is taken back from this list by index, so it is always spelled as here.
const QStringList Models = {QStringLiteral("CMU2212-LV"), QStringLiteral("CMU2212-HV"), QStringLiteral("CMU-212")};

// "2,5,17": check numbers of the check table, each once; nothing when one is not a check.
std::optional<QList<int>> checkNumbers(const QString &text)
{
    // Duplicates are dropped and first order is kept: "5, 2,5" gives [5, 2]. An empty piece, as
    // from a trailing comma, fails toInt and rejects the whole text.
    QList<int> checks;
    for (const QString &part : text.split(QLatin1Char(','))) {
        bool ok = false;
        const int check = part.trimmed().toInt(&ok);
        if (!ok || check < FirstCheck || check > LastCheck)
            return std::nullopt;
        if (!checks.contains(check))
            checks << check;
    }
    return checks;
}
} // namespace

std::optional<int> readRunOptions(const QStringList &arguments, RunOptions *options)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Runs one test of a CMU on the VEKO-5000 tester without the window: the same reports, last-report files, "
        "event log entries and test history record as the window's run. Fields not given come from the "
        "program folder's settings.txt.\n\nExit codes: 0 every check passed, 1 a check failed, 2 usage error, "
        "3 the run was stopped (no tester, model mismatch, test key missing, interrupted)."));
    const QCommandLineOption folder(QStringLiteral("folder"),
                                    QStringLiteral("Program folder (settings, log, last reports, templates)."),
                                    QStringLiteral("dir"));
    const QCommandLineOption model(QStringLiteral("model"), QStringLiteral("CMU2212-LV, CMU2212-HV or CMU-212."),
                                   QStringLiteral("model"));
    const QCommandLineOption serial(QStringLiteral("serial"), QStringLiteral("Serial number of the unit."),
                                    QStringLiteral("sn"));
    const QCommandLineOption manufacturer(QStringLiteral("manufacturer"), QStringLiteral("Manufacturer."),
                                          QStringLiteral("text"));
    const QCommandLineOption agency(QStringLiteral("agency"), QStringLiteral("Agency."), QStringLiteral("text"));
    const QCommandLineOption location(QStringLiteral("location"), QStringLiteral("Location."), QStringLiteral("text"));
    const QCommandLineOption testedBy(QStringLiteral("tested-by"), QStringLiteral("Tested by."),
                                      QStringLiteral("text"));
    const QCommandLineOption notes1(QStringLiteral("notes1"), QStringLiteral("First notes line."),
                                    QStringLiteral("text"));
    const QCommandLineOption notes2(QStringLiteral("notes2"), QStringLiteral("Second notes line."),
                                    QStringLiteral("text"));
    const QCommandLineOption laps(QStringLiteral("laps"), QStringLiteral("Number of laps, 1 to 999 (default 1)."),
                                  QStringLiteral("n"));
    const QCommandLineOption diagnostics(
        QStringLiteral("diagnostics"),
        QStringLiteral("Diagnostics with these checks (2 to 23, comma-separated); without it, Certification."),
        QStringLiteral("checks"));
    const QCommandLineOption cabinetKey(QStringLiteral("cabinet-key"),
                                        QStringLiteral("Test the cabinet memory key (prompts for the key)."));
    const QCommandLineOption pdf(QStringLiteral("pdf"),
                                 QStringLiteral("Save both reports as PDF into the settings' report folder."));
    const QCommandLineOption keyInserted(QStringLiteral("key-inserted"),
                                         QStringLiteral("The cabinet memory key is inserted: do not prompt."));
    parser.addOptions({folder, model, serial, manufacturer, agency, location, testedBy, notes1, notes2, laps,
                       diagnostics, cabinetKey, pdf, keyInserted});
    // A value returned from answerCommandLine ends reading here and becomes the program's exit
    // code.
    if (const std::optional<int> answered = answerCommandLine(parser, arguments))
        return answered;
    if (!parser.positionalArguments().isEmpty())
        return commandLineUsageError(parser, QStringLiteral("The program takes no file arguments."));
    if (!parser.isSet(model) || !parser.isSet(serial))
        return commandLineUsageError(parser, QStringLiteral("--model and --serial are needed."));
    // Matching ignores the user's case only: a lower-case spelling of a listed name upper-cases to
    // it.
    const int modelIndex = int(Models.indexOf(parser.value(model).toUpper()));
    if (modelIndex < 0)
        return commandLineUsageError(parser, QStringLiteral("--model is one of ") + Models.join(QStringLiteral(", ")) +
                                                 QLatin1Char('.'));
    if (parser.value(serial).trimmed().isEmpty())
        return commandLineUsageError(parser, QStringLiteral("--serial needs a serial number."));
    // No laps would run no check and still exit as passed: a script would file an untested unit as good.
    if (parser.isSet(laps) &&
        (!QRegularExpression(QStringLiteral("\\A[0-9]{1,3}\\z")).match(parser.value(laps)).hasMatch() ||
         parser.value(laps).toInt() < 1))
        return commandLineUsageError(parser, QStringLiteral("--laps needs a number from 1 to 999."));
    // An invalid list leaves diagnostics empty before returning. A valid one switches the run to
    // Diagnostics, because runSetup looks only at whether this field is set.
    if (parser.isSet(diagnostics)) {
        options->diagnostics = checkNumbers(parser.value(diagnostics));
        if (!options->diagnostics)
            return commandLineUsageError(parser, QStringLiteral("--diagnostics needs check numbers from 2 to 23."));
    }
    options->folder = parser.value(folder);
    options->model = Models.at(modelIndex);
    options->serialNumber = parser.value(serial);
    // Unset options stay empty so runSetup can tell them from a value given as empty: --notes1 ""
    // clears the settings' notes instead of keeping them.
    const auto optional = [&parser](const QCommandLineOption &option) {
        return parser.isSet(option) ? std::optional<QString>(parser.value(option)) : std::nullopt;
    };
    options->manufacturer = optional(manufacturer);
    options->agency = optional(agency);
    options->location = optional(location);
    options->testedBy = optional(testedBy);
    options->notes1 = optional(notes1);
    options->notes2 = optional(notes2);
    // The text is stored as typed once it has passed the check above: "007" stays "007" and means
    // 7, while "0", "1000" or "+5" never reach here. Without --laps the field keeps its default
    // "1".
    if (parser.isSet(laps))
        options->laps = parser.value(laps);
    // These three options take no value: each is true only when it is present.
    options->cabinetKey = parser.isSet(cabinetKey);
    options->pdf = parser.isSet(pdf);
    options->keyInserted = parser.isSet(keyInserted);
    return std::nullopt;
}
