// veko5000-history: the test history for shop systems, listed or exported by the Test History screen's filters.
#include "core/commandline.h"
#include "core/programfolder.h"
#include "history/record/historyexport.h"
#include "history/record/runrecordjson.h"
#include "history/store/historyconditions.h"
#include "history/store/historyconnection.h"
#include "history/store/historystore.h"
#include "historyclifailure.h"
#include "historyfigurescli.h"
#include "historysealcommands.h"
#include "historyservecli.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTextStream>

#include <cstdio>
#include <memory>

namespace {
// Writes the bytes to standard output unchanged, with no newline added and no text conversion.
void write(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

// A negative field width in arg pads on the right and a positive one on the left, so Laps and
// Failures come out right-aligned: 3 laps with width 4 prints three spaces then 3. Longer values
// are not cut and push the later columns along.
QByteArray table(const QList<RunSummary> &runs)
{
    QString text;
    QTextStream out(&text);
    out << QStringLiteral("%1  %2  %3  %4  %5  %6  %7  %8  %9\n")
               .arg(QStringLiteral("Date"), -16)
               .arg(QStringLiteral("Serial Number"), -20)
               .arg(QStringLiteral("Model"), -10)
               .arg(QStringLiteral("Agency"), -20)
               .arg(QStringLiteral("Type"), -13)
               .arg(QStringLiteral("Laps"), 4)
               .arg(QStringLiteral("Failures"), 8)
               .arg(QStringLiteral("Outcome"), -11)
               .arg(QStringLiteral("Bench"));
    for (const RunSummary &run : runs)
        out << QStringLiteral("%1  %2  %3  %4  %5  %6  %7  %8  %9\n")
                   .arg(historyTimeText(run.startedAt), -16)
                   .arg(run.serialNumber, -20)
                   .arg(run.model, -10)
                   .arg(run.agency, -20)
                   .arg(testTypeName(run.certification), -13)
                   .arg(run.laps, 4)
                   .arg(run.failures, 8)
                   .arg(outcomeName(run.outcome), -11)
                   .arg(run.bench);
    // flush moves the stream's buffer into text before it is encoded as UTF-8.
    out.flush();
    return text.toUtf8();
}
} // namespace

namespace {
// The dashboard draws a run's overview picture, which needs Qt Gui's fonts; it shows nothing on a screen.
std::unique_ptr<QCoreApplication> application(int &argc, char *argv[])
{
    // Looks only at argv[1], before any application exists, because the kind of application has to
    // be chosen before it is constructed.
    if (argc > 1 && qstrcmp(argv[1], "serve") == 0) {
        // Set before QGuiApplication is constructed, since Qt reads the platform choice then.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QGuiApplication>(argc, argv);
    }
    return std::make_unique<QCoreApplication>(argc, argv);
}
} // namespace

int main(int argc, char *argv[])
{
    // The application lives until main returns, so every command below runs while it exists.
    const std::unique_ptr<QCoreApplication> app = application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("veko5000-history"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VEKO_VERSION));
    // The figures and serve commands read the raw arguments before this parser; an empty result
    // lets main go on to the listing.
    if (const std::optional<int> code = runFiguresCommand(QCoreApplication::arguments()))
        return *code;
    if (const std::optional<int> code = runServeCommand(QCoreApplication::arguments()))
        return *code;

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Lists or exports the runs recorded by VEKO-5000 Test Manager. The database is the one the program "
        "uses: history.conf in the program folder names a PostgreSQL server, otherwise history.sqlite there.\n"
        "Commands (after the options that name the folder): verify checks the records' seals, export writes one "
        "run's record, yield|pareto|benches give the shop's figures, serve the web dashboard; `veko5000-history COMMAND --help` tells more."));
    // Everything from the first word on belongs to the command it names.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption folder(QStringLiteral("folder"),
                                    QStringLiteral("Program folder whose history to read (default: this program's)."),
                                    QStringLiteral("dir"));
    const QCommandLineOption serial(QStringLiteral("serial"),
                                    QStringLiteral("CMU serial number or its beginning, any case."),
                                    QStringLiteral("prefix"));
    const QCommandLineOption model(QStringLiteral("model"), QStringLiteral("CMU model."), QStringLiteral("model"));
    const QCommandLineOption agency(QStringLiteral("agency"), QStringLiteral("Agency."), QStringLiteral("agency"));
    const QCommandLineOption from(QStringLiteral("from"), QStringLiteral("First day, yyyy-MM-dd (local time)."),
                                  QStringLiteral("date"));
    const QCommandLineOption to(QStringLiteral("to"), QStringLiteral("Last day, yyyy-MM-dd (local time)."),
                                QStringLiteral("date"));
    const QCommandLineOption outcome(
        QStringLiteral("outcome"),
        QStringLiteral("passed, failed, cancelled, \"tester lost\", closed, stopped or interrupted."),
        QStringLiteral("outcome"));
    const QCommandLineOption limit(QStringLiteral("limit"), QStringLiteral("At most this many runs, the newest."),
                                   QStringLiteral("n"));
    const QCommandLineOption format(QStringLiteral("format"), QStringLiteral("table (default), csv or json."),
                                    QStringLiteral("format"), QStringLiteral("table"));
    const QCommandLineOption run(QStringLiteral("run"),
                                 QStringLiteral("One run, whole (reports and verdicts included), as JSON."),
                                 QStringLiteral("run-id"));
    parser.addOptions({folder, serial, model, agency, from, to, outcome, limit, format, run});
    // A value means the command line has already been answered, and main ends with that code.
    if (const std::optional<int> answered = answerCommandLine(parser, QCoreApplication::arguments()))
        return *answered;
    // A lambda, so the folder is worked out only when a command or the store needs it; --folder is
    // made absolute and given a trailing slash.
    const auto programDir = [&] {
        return parser.isSet(folder) ? QDir(parser.value(folder)).absolutePath() + QLatin1Char('/') : programFolder();
    };
    const QStringList command = parser.positionalArguments();
    // Example: --folder x verify --help hands verify the list of "<program> verify" and "--help",
    // so its own parser names the program together with its command word.
    if (!command.isEmpty()) {
        const QStringList commandArguments =
            QStringList{QCoreApplication::arguments().value(0) + QLatin1Char(' ') + command.first()} + command.mid(1);
        if (command.first() == QLatin1String("verify"))
            return verifyCommand(commandArguments, programDir);
        if (command.first() == QLatin1String("export"))
            return exportCommand(commandArguments, programDir);
        // Any other first word is an error; the filters below apply only when no word is given.
        return fail(UsageError, QStringLiteral("unexpected argument %1").arg(command.first()));
    }

    HistoryFilter filter;
    filter.serialPrefix = parser.value(serial);
    filter.model = parser.value(model);
    filter.agency = parser.value(agency);
    // Handles --from and --to the same way, each pair linking an option to the filter date it
    // fills.
    for (const auto &[option, date] : {std::pair{&from, &filter.from}, std::pair{&to, &filter.to}}) {
        if (!parser.isSet(*option))
            continue;
        const QString text = parser.value(*option);
        *date = historyDateArgument(text);
        // A date that does not parse stops the run with a usage error naming the text as typed.
        if (!date->isValid())
            return fail(UsageError, QStringLiteral("not a date: %1").arg(parser.value(*option)));
    }
    if (parser.isSet(outcome)) {
        RunOutcome value;
        // The parsed outcome reaches the filter only when the name was recognised.
        if (!outcomeFromName(parser.value(outcome), &value))
            return fail(UsageError, QStringLiteral("unknown outcome: %1").arg(parser.value(outcome)));
        filter.outcome = value;
    }
    if (parser.isSet(limit)) {
        bool ok = false;
        filter.limit = parser.value(limit).toInt(&ok);
        // Example: --limit 0, -5 or ten all fail; an unset limit keeps the filter's own value.
        if (!ok || filter.limit <= 0)
            return fail(UsageError, QStringLiteral("not a positive number: %1").arg(parser.value(limit)));
    }
    const QString style = parser.value(format);
    // The format is checked before the database is opened, so a wrong option fails without
    // touching it.
    if (style != QLatin1String("table") && style != QLatin1String("csv") && style != QLatin1String("json"))
        return fail(UsageError, QStringLiteral("unknown format: %1").arg(style));

    const HistoryConnection connection = historyConnection(programDir());
    // A non-empty message ends the run with the database error code before any store is made.
    if (const QString missing = missingHistory(connection); !missing.isEmpty())
        return fail(DatabaseError, missing);
    HistoryStore store(connection);
    // --run takes precedence: the filters and --format are still checked but then ignored, and the
    // record is always written as indented JSON.
    if (parser.isSet(run)) {
        const auto record = store.load(parser.value(run));
        // An empty result reports the store's last error.
        if (!record)
            return fail(DatabaseError, historyLogText(store.lastError()));
        write(QJsonDocument(recordToJson(*record)).toJson(QJsonDocument::Indented));
        return 0;
    }
    // An empty result means the search failed; a search that finds no runs still prints, in table
    // form only the header line.
    const auto runs = store.search(filter);
    if (!runs)
        return fail(DatabaseError, historyLogText(store.lastError()));
    // The table is the fallback, as style is already known to be one of the three formats.
    write(style == QLatin1String("csv")    ? runsToCsv(*runs)
          : style == QLatin1String("json") ? runsToJson(*runs)
                                           : table(*runs));
    return 0;
}
