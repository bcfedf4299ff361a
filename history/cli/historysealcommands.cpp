/*
 * Implements the verify and export subcommands. verify either checks a single exported file
 * without any database, or checks the history the program folder leads to, optionally narrowed to
 * a bench, a run, or the run that a report's verification code names. The verdict's text goes to
 * stdout, and whether the verdict holds decides between exit code 0 and 1. export loads one run
 * and writes its record as indented JSON, to stdout or to a file. Without --sealed the seal is
 * stripped, and with it the record keeps its seal, which verify --file reads back. programDir is
 * called only on the paths that open the database, after the command line has been checked.
 * Command-line mistakes exit through commandLineUsageError, and every other failure exits with
 * DoesNotHold.
 */
#include "historysealcommands.h"
#include "historyclifailure.h"

#include "core/commandline.h"
#include "history/record/runrecordjson.h"
#include "history/seal/historyverify.h"
#include "history/seal/recordseal.h"
#include "history/store/historyconnection.h"
#include "history/store/historystore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {
// This code is used both for a verdict that fails and for a file or history that cannot be read;
// it has the same value as DatabaseError.
constexpr int DoesNotHold = 1;

// The verdict's text is printed whether or not the verdict holds; only a verdict that holds yields
// 0.
int answer(const HistoryVerdict &verdict)
{
    const QByteArray text = verdict.text().toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    return verdict.holds() ? 0 : DoesNotHold;
}

// *error is written only when the result is nullopt.
std::optional<RunRecord> readExport(const QString &fileName, QString *error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(fileName, file.errorString());
        return std::nullopt;
    }
    QJsonParseError parseError;
    // parseError is not inspected, so malformed JSON gives a document that is not an object and
    // gets the same "not an exported run record" message as valid JSON that is not a record.
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    // Arrays and scalars never reach recordFromJson; only a top-level object is tried.
    std::optional<RunRecord> record = document.isObject() ? recordFromJson(document.object()) : std::nullopt;
    if (!record)
        *error = QStringLiteral("%1 is not an exported run record").arg(fileName);
    return record;
}
} // namespace

int verifyCommand(const QStringList &arguments, const std::function<QString()> &programDir)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Checks the seals of the recorded runs: each record's signature by its bench's key and each bench's "
        "chain of records. Prints per bench how many records hold and names, by run id, those altered, with a "
        "bad signature, after a missing record or out of order. Exit status 0 only when everything checked "
        "holds."));
    const QCommandLineOption run(QStringLiteral("run"), QStringLiteral("Only this run."), QStringLiteral("run-id"));
    const QCommandLineOption bench(QStringLiteral("bench"),
                                   QStringLiteral("Only this bench: its fingerprint, or at least its first 8 digits. "
                                                  "With --file: the fingerprint the record's key must have."),
                                   QStringLiteral("fingerprint"));
    const QCommandLineOption file(QStringLiteral("file"),
                                  QStringLiteral("A record exported with export --sealed, checked without a database."),
                                  QStringLiteral("file"));
    const QCommandLineOption code(QStringLiteral("code"),
                                  QStringLiteral("The verification code printed on a report: finds its run and "
                                                 "checks it."),
                                  QStringLiteral("code"));
    parser.addOptions({run, bench, file, code});
    // Qt's usage line names only the program; the command's word is added as what follows it.
    parser.addPositionalArgument(QStringLiteral("verify"), QStringLiteral("This command."));
    if (const std::optional<int> answered = answerCommandLine(parser, arguments))
        return *answered;
    // Position 0 holds the command word itself, because arguments begins with it; for "verify
    // abc", "abc" is reported as unexpected.
    if (parser.positionalArguments().size() > 1)
        return commandLineUsageError(parser,
                                     QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().at(1)));
    // Each isSet is counted as 0 or 1, so any two of these options together are refused, while
    // --bench can go with any of them.
    if (int(parser.isSet(run)) + int(parser.isSet(file)) + int(parser.isSet(code)) > 1)
        return commandLineUsageError(parser, QStringLiteral("--run, --file and --code go one at a time"));

    // This path never touches the database and never calls programDir. --bench is passed as the
    // fingerprint the record's key must have, and is empty when it is not given.
    if (parser.isSet(file)) {
        QString error;
        const std::optional<RunRecord> record = readExport(parser.value(file), &error);
        if (!record)
            return fail(DoesNotHold, error);
        return answer(verifyRecord(*record, parser.value(bench)));
    }
    // An option that is not set leaves its field of the scope empty.
    VerifyScope scope;
    scope.bench = parser.value(bench);
    scope.runId = parser.value(run);
    const HistoryConnection connection = historyConnection(programDir());
    if (const QString missing = missingHistory(connection); !missing.isEmpty())
        return fail(DoesNotHold, missing);
    HistoryStore store(connection);
    // --code replaces scope.runId; since --run and --code exclude each other, no --run value is
    // lost here.
    if (parser.isSet(code)) {
        const QString text = parser.value(code).trimmed();
        // A code read from a report's QR code comes in capitals; run ids are stored in small letters.
        scope.runId = text.section(QLatin1Char(':'), 0, 0).toLower();
        // The record is loaded so that its full verification code can be compared before the seals
        // and chain are checked.
        const std::optional<RunRecord> record = store.load(scope.runId);
        if (!record)
            return fail(DoesNotHold, QStringLiteral("no run of this history has the code %1").arg(text));
        // If the run id is found but the whole code differs (case ignored), then either the record
        // or the printed code no longer matches the other, and the command fails before any chain
        // check.
        if (verificationCode(*record).compare(text, Qt::CaseInsensitive) != 0)
            return fail(DoesNotHold, QStringLiteral("the code %1 is not the code of run %2's record: the record or "
                                                    "the code was altered")
                                         .arg(text, scope.runId));
    }
    // With --code the scope is narrowed to that run, and --bench, if given, still applies.
    return answer(verifyHistory(store, scope));
}

int exportCommand(const QStringList &arguments, const std::function<QString()> &programDir)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes one run's record whole as JSON. With --sealed it carries its seal and its bench's public key, "
        "so that verify --file checks it anywhere, without the database."));
    const QCommandLineOption run(QStringLiteral("run"), QStringLiteral("The run."), QStringLiteral("run-id"));
    const QCommandLineOption sealed(QStringLiteral("sealed"),
                                    QStringLiteral("With the seal and the bench's public key."));
    const QCommandLineOption output(QStringLiteral("output"),
                                    QStringLiteral("Write to this file instead of the standard output."),
                                    QStringLiteral("file"));
    parser.addOptions({run, sealed, output});
    parser.addPositionalArgument(QStringLiteral("export"), QStringLiteral("This command."));
    if (const std::optional<int> answered = answerCommandLine(parser, arguments))
        return *answered;
    if (parser.positionalArguments().size() > 1)
        return commandLineUsageError(parser,
                                     QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().at(1)));
    // Unlike verify, export works on exactly one run and refuses to run without --run.
    if (!parser.isSet(run))
        return commandLineUsageError(parser, QStringLiteral("export needs --run"));
    const HistoryConnection connection = historyConnection(programDir());
    if (const QString missing = missingHistory(connection); !missing.isEmpty())
        return fail(DoesNotHold, missing);
    HistoryStore store(connection);
    // If the load fails, the store's last error, put in log form, is what the user sees.
    std::optional<RunRecord> record = store.load(parser.value(run));
    if (!record)
        return fail(DoesNotHold, historyLogText(store.lastError()));
    // With --sealed, a record that has no seal is refused instead of being written out without
    // one.
    if (parser.isSet(sealed) && !record->seal.isSealed())
        return fail(DoesNotHold, QStringLiteral("run %1 carries no seal").arg(record->runId));
    // Without --sealed the seal is replaced by a default RecordSeal, so the JSON holds the record
    // without its seal.
    if (!parser.isSet(sealed))
        record->seal = RecordSeal();
    const QByteArray json = QJsonDocument(recordToJson(*record)).toJson(QJsonDocument::Indented);
    if (!parser.isSet(output)) {
        std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
        return 0;
    }
    QFile file(parser.value(output));
    // Truncate keeps any longer earlier contents of the file from remaining after the JSON, and a
    // short write counts as a failure just like an open that fails.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(json) != json.size())
        return fail(DoesNotHold, QStringLiteral("cannot write %1: %2").arg(parser.value(output), file.errorString()));
    return 0;
}
