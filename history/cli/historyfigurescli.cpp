/*
 * Handles the yield, pareto and benches subcommands and returns nullopt for any other word, so the
 * caller can try its other commands. The command word is removed before parsing, the options
 * become a HistoryFilter, and the history that the folder names is opened. The figures function
 * that matches the command then gets the store and the filter. Each figures function returns an
 * optional, and its table is printed as plain text, CSV or JSON on standard output. A wrong
 * command line exits with 2, and a history that is missing or fails exits with 1.
 */
#include "historyfigurescli.h"
#include "historyclifailure.h"

#include "core/commandline.h"
#include "core/programfolder.h"
#include "history/shop/shopfigurestable.h"
#include "history/store/historyconditions.h"
#include "history/store/historyconnection.h"
#include "history/store/historystore.h"

#include <QCommandLineParser>
#include <QDir>
#include <QRegularExpression>

#include <cstdio>

namespace {
// These are the only command words this file answers.
const QStringList Commands = {QStringLiteral("yield"), QStringLiteral("pareto"), QStringLiteral("benches")};
} // namespace

std::optional<int> runFiguresCommand(const QStringList &arguments)
{
    // arguments.at(0) is the program and at(1) the command word, so "veko5000-history serve" gets
    // nullopt here and is left to the serve handler.
    if (arguments.size() < 2 || !Commands.contains(arguments.at(1)))
        return std::nullopt;
    const QString &command = arguments.at(1);
    QCommandLineParser parser;
    // The help text names the figures that the chosen command prints; any command that is neither
    // yield nor pareto is benches.
    parser.setApplicationDescription(
        QStringLiteral("veko5000-history %1: the shop's %2 over the runs the filters choose.")
            .arg(command, command == QLatin1String("yield") ? QStringLiteral("first-pass and final yield per week")
                          : command == QLatin1String("pareto")
                              ? QStringLiteral("failures by check")
                              : QStringLiteral("failure rate of each check per bench")));
    const QCommandLineOption folder(QStringLiteral("folder"),
                                    QStringLiteral("Program folder whose history to read (default: this program's)."),
                                    QStringLiteral("dir"));
    const QCommandLineOption from(QStringLiteral("from"), QStringLiteral("First day, yyyy-MM-dd (local time)."),
                                  QStringLiteral("date"));
    const QCommandLineOption to(QStringLiteral("to"), QStringLiteral("Last day, yyyy-MM-dd (local time)."),
                                QStringLiteral("date"));
    const QCommandLineOption model(QStringLiteral("model"), QStringLiteral("CMU model."), QStringLiteral("model"));
    const QCommandLineOption manufacturer(QStringLiteral("manufacturer"), QStringLiteral("Manufacturer."),
                                          QStringLiteral("name"));
    const QCommandLineOption agency(QStringLiteral("agency"), QStringLiteral("Agency."), QStringLiteral("agency"));
    const QCommandLineOption bench(QStringLiteral("bench"), QStringLiteral("Bench name, as the records give it."),
                                   QStringLiteral("name"));
    const QCommandLineOption tester(QStringLiteral("tester"), QStringLiteral("Tester serial number."),
                                    QStringLiteral("serial"));
    const QCommandLineOption type(QStringLiteral("type"), QStringLiteral("certification or diagnostics."),
                                  QStringLiteral("type"));
    const QCommandLineOption csv(QStringLiteral("csv"), QStringLiteral("CSV instead of a table."));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("JSON instead of a table."));
    parser.addOptions({folder, from, to, model, manufacturer, agency, bench, tester, type, csv, json});
    // Dropping the command word leaves the program name and the options, so the parser does not
    // take "yield" as a positional argument, which the check below would reject.
    QStringList withoutCommand = arguments;
    withoutCommand.removeAt(1);
    // When answerCommandLine gives a value, the command ends with that value as its exit code;
    // otherwise parsing goes on.
    if (const std::optional<int> answered = answerCommandLine(parser, withoutCommand))
        return *answered;
    if (!parser.positionalArguments().isEmpty())
        return fail(UsageError, QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first()));
    if (parser.isSet(csv) && parser.isSet(json))
        return fail(UsageError, QStringLiteral("--csv and --json exclude each other"));

    HistoryFilter filter;
    filter.model = parser.value(model);
    filter.manufacturer = parser.value(manufacturer);
    filter.agency = parser.value(agency);
    filter.bench = parser.value(bench);
    filter.testerSerial = parser.value(tester);
    // Each pair holds pointers, so a single loop body parses either date; an option that is not
    // set leaves its end of the filter as it was.
    for (const auto &[option, date] : {std::pair{&from, &filter.from}, std::pair{&to, &filter.to}}) {
        if (!parser.isSet(*option))
            continue;
        const QString text = parser.value(*option);
        *date = historyDateArgument(text);
        // An invalid QDate from historyDateArgument counts as text that could not be read as a
        // date.
        if (!date->isValid())
            return fail(UsageError, QStringLiteral("not a date: %1").arg(text));
    }
    if (parser.isSet(type)) {
        // Lower-casing accepts "Certification" or "DIAGNOSTICS", while the error message quotes
        // the text as it was typed.
        const QString value = parser.value(type).toLower();
        if (value != QLatin1String("certification") && value != QLatin1String("diagnostics"))
            return fail(UsageError, QStringLiteral("unknown test type: %1").arg(parser.value(type)));
        // The type decides only between the two values checked above; without --type the field is
        // left as it was.
        filter.certification = value == QLatin1String("certification");
    }

    // The slash is needed because historyConnection appends file names straight onto the folder;
    // without it "/data/shop" would look for "/data/shophistory.conf".
    const QString programDir =
        parser.isSet(folder) ? QDir(parser.value(folder)).absolutePath() + QLatin1Char('/') : programFolder();
    const HistoryConnection connection = historyConnection(programDir);
    // A non-empty text from missingHistory means there is no history to read, and the command
    // exits with 1 and that text.
    if (const QString missing = missingHistory(connection); !missing.isEmpty())
        return fail(DatabaseError, missing);
    HistoryStore store(connection);
    // The table stays empty when the figures function returns nullopt, and that case is reported
    // from the store's last error.
    std::optional<FigureTable> table;
    if (command == QLatin1String("yield")) {
        if (const auto figures = shopYield(store, filter))
            table = yieldTable(*figures);
    } else if (command == QLatin1String("pareto")) {
        if (const auto pareto = failurePareto(store, filter))
            table = paretoTable(*pareto);
    } else if (const auto benches = benchComparison(store, filter)) {
        table = benchTable(*benches);
    }
    if (!table)
        return fail(DatabaseError, historyLogText(store.lastError()));
    // The check above has already refused --csv together with --json, so at most one of them picks
    // the format; plain text is the default.
    const QByteArray bytes = parser.isSet(csv)    ? figureCsv(*table)
                             : parser.isSet(json) ? figureJson(*table)
                                                  : figureText(*table);
    // The bytes are written to stdout unchanged, with no conversion.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    return 0;
}
