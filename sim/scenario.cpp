/*
 * Builds a Scenario from a JSON object, starting from the struct's defaults and overwriting only
 * the keys that are present. Each object level is checked against a fixed list of keys, so a
 * misspelled key fails instead of being ignored. Every helper writes one message through error and
 * returns false at the first problem, which parseScenario turns into nullopt. loadScenario reads
 * the file, with a size cap, and passes the bytes on; today supplies the calibration date when the
 * JSON has none.
 */
#include "scenario.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// This many days are subtracted from today when calibrationDate is missing.
constexpr int CalibratedDaysAgo = 30;
// 1 MiB; a larger file is refused before it is read.
constexpr qint64 MaxScenarioBytes = qint64(1024) * 1024;

// Scenario texts are bytes on the wire: characters U+0000..U+00FF stand for one byte each.
bool toBytes(const QJsonValue &value, QByteArray *bytes)
{
    if (!value.isString())
        return false;
    const QString text = value.toString();
    // Any character above U+00FF fails, so toLatin1 never has to substitute one: U+00E9 becomes
    // the byte 0xE9, while U+20AC is rejected.
    for (QChar c : text) {
        if (c.unicode() > 0xFF)
            return false;
    }
    *bytes = text.toLatin1();
    return true;
}

bool toNonNegative(const QJsonValue &value, int *ms)
{
    // Accepts 0 to 3,600,000 ms, which is one hour.
    if (!value.isDouble() || value.toDouble() < 0 || value.toDouble() > 3600 * 1000)
        return false;
    *ms = value.toInt();
    return true;
}

bool toCommand(const QJsonValue &value, int *command)
{
    // Command numbers range from 0 to 9999.
    if (!value.isDouble() || value.toDouble() < 0 || value.toDouble() > 9999)
        return false;
    *command = value.toInt();
    return true;
}

bool toCommandSet(const QJsonValue &value, QSet<int> *set)
{
    if (!value.isArray())
        return false;
    // Items are added to the existing set without clearing it, so duplicates collapse into one.
    for (const QJsonValue item : value.toArray()) {
        int command = 0;
        if (!toCommand(item, &command))
            return false;
        set->insert(command);
    }
    return true;
}

bool onlyKeys(const QJsonObject &object, const QStringList &allowed, const QString &where, QString *error)
{
    // Fails on the first key that is not in the allowed list and names that key and where it was
    // found.
    for (const QString &key : object.keys()) {
        if (!allowed.contains(key)) {
            *error = QStringLiteral("unknown key \"%1\" in %2").arg(key, where);
            return false;
        }
    }
    return true;
}

bool parseDelays(const QJsonValue &value, Scenario *s, QString *error)
{
    const QJsonObject delays = value.toObject();
    // A non-object converts to an empty object, which onlyKeys accepts; only then does the
    // fallback message apply. When onlyKeys fails it has already written its own message, and
    // error is still empty otherwise because parseScenario clears it.
    if (!value.isObject() || !onlyKeys(delays, {"replyMs", "lineMs", "checkMs"}, "delays", error)) {
        if (error->isEmpty())
            *error = QStringLiteral("delays must be an object");
        return false;
    }
    // Keys that are absent keep their zero defaults; one bad value fails the whole delays object.
    if ((delays.contains("replyMs") && !toNonNegative(delays["replyMs"], &s->replyDelayMs)) ||
        (delays.contains("lineMs") && !toNonNegative(delays["lineMs"], &s->lineDelayMs)) ||
        (delays.contains("checkMs") && !toNonNegative(delays["checkMs"], &s->checkDelayMs))) {
        *error = QStringLiteral("delays must be milliseconds");
        return false;
    }
    return true;
}

bool parseCheck(const QString &key, const QJsonValue &value, Scenario *s, QString *error)
{
    bool ok = false;
    // JSON keys are always strings, so the command number is parsed from the key; "12a" and "-1"
    // are rejected.
    const int command = key.toInt(&ok);
    const QJsonObject object = value.toObject();
    if (!ok || command < 0 || command > 9999 || !value.isObject()) {
        *error = QStringLiteral("checks: \"%1\" must be a command number with an object").arg(key);
        return false;
    }
    if (!onlyKeys(object, {"lines", "fail", "delayMs"}, "check " + key, error))
        return false;
    CheckScript script;
    if (object.contains("delayMs") && !toNonNegative(object["delayMs"], &script.delayMs)) {
        *error = QStringLiteral("check %1: delayMs must be milliseconds").arg(key);
        return false;
    }
    if (object.contains("fail")) {
        if (!object["fail"].isBool()) {
            *error = QStringLiteral("check %1: fail must be true or false").arg(key);
            return false;
        }
        // fail: true adds the command to failures, but fail: false does not remove a command
        // already listed under "failures", because the root parses failures before checks.
        if (object["fail"].toBool())
            s->failures.insert(command);
    }
    // A script is stored when lines are given, even as an empty list, or when only a positive
    // delay is given. A check with fail alone stores no script.
    if (object.contains("lines")) {
        if (!object["lines"].isArray()) {
            *error = QStringLiteral("check %1: lines must be a list of texts").arg(key);
            return false;
        }
        for (const QJsonValue line : object["lines"].toArray()) {
            QByteArray bytes;
            if (!toBytes(line, &bytes)) {
                *error = QStringLiteral("check %1: lines must be texts of 8-bit characters").arg(key);
                return false;
            }
            script.lines.append(bytes);
        }
        s->checks.insert(command, script);
    } else if (script.delayMs > 0) {
        s->checks.insert(command, script);
    }
    return true;
}

bool parseFaults(const QJsonValue &value, Scenario *s, QString *error)
{
    const QJsonObject faults = value.toObject();
    if (!value.isObject()) {
        *error = QStringLiteral("faults must be an object");
        return false;
    }
    if (!onlyKeys(faults, {"silent", "stall", "garbage", "disconnect"}, "faults", error))
        return false;
    if (faults.contains("silent")) {
        if (!faults["silent"].isBool()) {
            *error = QStringLiteral("faults.silent must be true or false");
            return false;
        }
        s->silent = faults["silent"].toBool();
    }
    if (faults.contains("stall")) {
        // A stall that is not an object becomes an empty object, and then fails because the
        // required command is missing.
        const QJsonObject stall = faults["stall"].toObject();
        if (!onlyKeys(stall, {"command", "afterLines"}, "faults.stall", error))
            return false;
        // command is required; afterLines is optional and defaults to 0.
        if (!toCommand(stall["command"], &s->stallCommand) ||
            (stall.contains("afterLines") && !toNonNegative(stall["afterLines"], &s->stallAfterLines))) {
            *error = QStringLiteral("faults.stall needs a command and a line count");
            return false;
        }
    }
    if (faults.contains("garbage")) {
        const QJsonObject garbage = faults["garbage"].toObject();
        if (!onlyKeys(garbage, {"bytes", "commands"}, "faults.garbage", error))
            return false;
        // bytes is required; commands is optional.
        if (!toBytes(garbage["bytes"], &s->garbage) ||
            (garbage.contains("commands") && !toCommandSet(garbage["commands"], &s->garbageCommands))) {
            *error = QStringLiteral("faults.garbage needs bytes (a text) and optionally commands");
            return false;
        }
    }
    if (faults.contains("disconnect")) {
        const QJsonObject disconnect = faults["disconnect"].toObject();
        if (!onlyKeys(disconnect, {"command"}, "faults.disconnect", error))
            return false;
        if (!toCommand(disconnect["command"], &s->disconnectCommand)) {
            *error = QStringLiteral("faults.disconnect needs a command");
            return false;
        }
    }
    return true;
}

bool toCount(const QJsonValue &value, int *count)
{
    // Counts range from 1 to 1,000,000.
    if (!value.isDouble() || value.toDouble() < 1 || value.toDouble() > 1000000)
        return false;
    *count = value.toInt();
    return true;
}

bool parseBootloaderResend(const QJsonValue &value, IspFaults *faults, QString *error)
{
    const QJsonObject resend = value.toObject();
    if (!onlyKeys(resend, {"block", "checksum"}, "bootloader.resend", error))
        return false;
    // checksum is set to 1 first, so it is 1 when the key is absent.
    faults->resendChecksum = 1;
    if (!toCount(resend["block"], &faults->resendBlock) ||
        (resend.contains("checksum") && !toCount(resend["checksum"], &faults->resendChecksum))) {
        *error = QStringLiteral("bootloader.resend needs a block (from 1) and optionally a checksum (from 1)");
        return false;
    }
    return true;
}

bool parseBootloaderError(const QJsonValue &value, IspFaults *faults, QString *error)
{
    const QJsonObject fault = value.toObject();
    if (!onlyKeys(fault, {"command", "occurrence", "code"}, "bootloader.error", error))
        return false;
    const QString letter = fault["command"].toString();
    // A missing or non-number code becomes -1 here, which falls outside 0..255; isDouble rejects
    // the same cases again.
    const int code = fault["code"].toInt(-1);
    // isUpper is also true for non-ASCII capitals such as U+00C9, so the comparison with 'Z' keeps
    // the letter within A-Z.
    if (letter.size() != 1 || !letter.at(0).isUpper() || letter.at(0).unicode() > 'Z' || !fault["code"].isDouble() ||
        code < 0 || code > 255 ||
        (fault.contains("occurrence") && !toCount(fault["occurrence"], &faults->errorOccurrence))) {
        *error = QStringLiteral("bootloader.error needs a command letter, a code from 0 to 255 and optionally "
                                "an occurrence (from 1)");
        return false;
    }
    faults->errorCommand = letter.at(0).toLatin1();
    faults->errorCode = code;
    return true;
}

bool parseBootloaderSilence(const QJsonValue &value, IspFaults *faults, QString *error)
{
    const QJsonObject silence = value.toObject();
    if (!onlyKeys(silence, {"afterBytes", "block", "line"}, "bootloader.silence", error))
        return false;
    int afterBytes = 0;
    // Exactly one form is accepted: afterBytes alone, or block and line without afterBytes.
    // {"afterBytes": 10, "line": 2} fails both forms.
    const bool byBytes = silence.contains("afterBytes") && !silence.contains("block") && !silence.contains("line") &&
                         toNonNegative(silence["afterBytes"], &afterBytes);
    const bool byLine = !silence.contains("afterBytes") && toCount(silence["block"], &faults->silenceBlock) &&
                        toCount(silence["line"], &faults->silenceLine);
    if (!byBytes && !byLine) {
        *error = QStringLiteral("bootloader.silence needs afterBytes, or a block and a line (from 1)");
        return false;
    }
    if (byBytes)
        faults->silenceAfterBytes = afterBytes;
    return true;
}

bool parseBootloader(const QJsonValue &value, Scenario *s, QString *error)
{
    const QJsonObject bootloader = value.toObject();
    if (!value.isObject()) {
        *error = QStringLiteral("bootloader must be an object");
        return false;
    }
    if (!onlyKeys(bootloader, {"resend", "error", "silence"}, "bootloader", error))
        return false;
    IspFaults &faults = s->bootloaderFaults;
    // The chain stops at the first part that fails, and that part's message is kept.
    return (!bootloader.contains("resend") || parseBootloaderResend(bootloader["resend"], &faults, error)) &&
           (!bootloader.contains("error") || parseBootloaderError(bootloader["error"], &faults, error)) &&
           (!bootloader.contains("silence") || parseBootloaderSilence(bootloader["silence"], &faults, error));
}

bool parseText(const QJsonObject &root, const char *key, QByteArray *field, QString *error)
{
    // A key that is absent keeps the struct's default text.
    if (!root.contains(key))
        return true;
    if (toBytes(root[key], field))
        return true;
    *error = QStringLiteral("%1 must be a text of 8-bit characters").arg(key);
    return false;
}
} // namespace

std::optional<Scenario> parseScenario(const QByteArray &json, const QDate &today, QString *error)
{
    // A null error is pointed at a local string so the helpers can always write to it.
    QString ignored;
    if (!error)
        error = &ignored;
    // Cleared so that parseDelays can tell whether onlyKeys has already written a message.
    error->clear();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // Tells invalid JSON, which gets the parser's message, apart from valid JSON that is not an
    // object, such as an array.
    if (!document.isObject()) {
        *error = parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                              : QStringLiteral("a scenario is a JSON object");
        return std::nullopt;
    }
    const QJsonObject root = document.object();
    if (!onlyKeys(root,
                  {"description", "unit", "unitReply", "testKey", "serialNumber", "firmwareVersion", "calibrationDate",
                   "delays", "checks", "failures", "faults", "bootloader"},
                  "the scenario", error))
        return std::nullopt;

    Scenario s;
    if (!parseText(root, "unit", &s.unit, error) || !parseText(root, "unitReply", &s.unitReply, error) ||
        !parseText(root, "testKey", &s.testKey, error) || !parseText(root, "serialNumber", &s.serialNumber, error) ||
        !parseText(root, "firmwareVersion", &s.firmwareVersion, error) ||
        !parseText(root, "calibrationDate", &s.calibrationDate, error))
        return std::nullopt;
    // Checked after parsing, so the default "LV" passes when unit is absent.
    if (s.unit != "LV" && s.unit != "HV" && s.unit != "CMU-212") {
        *error = QStringLiteral("unit must be LV, HV or CMU-212");
        return std::nullopt;
    }
    // Month first, as MM/dd/yyyy, 30 days before today.
    if (s.calibrationDate.isEmpty())
        s.calibrationDate = today.addDays(-CalibratedDaysAgo).toString(QStringLiteral("MM/dd/yyyy")).toLatin1();
    // failures are parsed before checks, so fail: true in a check adds to that list.
    if (root.contains("delays") && !parseDelays(root["delays"], &s, error))
        return std::nullopt;
    if (root.contains("failures") && !toCommandSet(root["failures"], &s.failures)) {
        *error = QStringLiteral("failures must be a list of command numbers");
        return std::nullopt;
    }
    if (root.contains("checks")) {
        if (!root["checks"].isObject()) {
            *error = QStringLiteral("checks must be an object keyed by command number");
            return std::nullopt;
        }
        const QJsonObject checks = root["checks"].toObject();
        for (auto it = checks.begin(); it != checks.end(); ++it) {
            if (!parseCheck(it.key(), it.value(), &s, error))
                return std::nullopt;
        }
    }
    if (root.contains("faults") && !parseFaults(root["faults"], &s, error))
        return std::nullopt;
    if (root.contains("bootloader") && !parseBootloader(root["bootloader"], &s, error))
        return std::nullopt;
    return s;
}

std::optional<Scenario> loadScenario(const QString &path, const QDate &today, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    // The size is checked after opening the file and before reading it.
    if (file.size() > MaxScenarioBytes) {
        if (error)
            *error = QStringLiteral("%1 is too large for a scenario").arg(path);
        return std::nullopt;
    }
    return parseScenario(file.readAll(), today, error);
}
