/*
 * Converts records, seals and search rows to JSON objects and back. Times go out as UTC ISO 8601
 * with milliseconds, the test type as its name, and the outcome as its stored name. The reports
 * become strings decoded from UTF-8, and the seal's binary fields become hex or base64. Only the
 * runId and the outcome are required when a record is read back; any other missing key takes its
 * empty or zero value.
 */
#include "runrecordjson.h"

#include <QJsonArray>

namespace {
QString timeText(const QDateTime &time)
{
    // An invalid time gives an empty string, and an empty string reads back as an invalid time.
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QDateTime timeFromJson(const QJsonValue &value)
{
    return QDateTime::fromString(value.toString(), Qt::ISODateWithMs).toUTC();
}
} // namespace

QJsonObject sealToJson(const RecordSeal &seal)
{
    // The position is kept as a number. The two hashes are written as hex and the public key and
    // signature as base64, and sealFromJson decodes each with the matching codec.
    return QJsonObject{
        {"bench", seal.bench},
        {"publicKey", QString::fromLatin1(seal.publicKey.toBase64())},
        {"position", seal.position},
        {"previous", QString::fromLatin1(seal.previous.toHex())},
        {"hash", QString::fromLatin1(seal.hash.toHex())},
        {"signature", QString::fromLatin1(seal.signature.toBase64())},
    };
}

RecordSeal sealFromJson(const QJsonObject &o)
{
    RecordSeal seal;
    // Missing keys give an empty bench, empty byte arrays and position 0. An empty hash reads back
    // as unsealed.
    seal.bench = o.value("bench").toString();
    seal.publicKey = QByteArray::fromBase64(o.value("publicKey").toString().toLatin1());
    seal.position = o.value("position").toInteger();
    seal.previous = QByteArray::fromHex(o.value("previous").toString().toLatin1());
    seal.hash = QByteArray::fromHex(o.value("hash").toString().toLatin1());
    seal.signature = QByteArray::fromBase64(o.value("signature").toString().toLatin1());
    return seal;
}

// The three running digests are neither written here nor read back, so a record read from JSON has
// them empty.
QJsonObject recordToJson(const RunRecord &r)
{
    QJsonArray selected;
    for (int command : r.selectedChecks)
        selected.append(command);
    QJsonArray checks;
    for (const RecordedCheck &c : r.checks)
        checks.append(QJsonObject{{"lap", c.lap}, {"command", c.command}, {"name", c.name}, {"passed", c.passed}});
    QJsonObject o{
        {"runId", r.runId},
        {"bench", r.bench},
        {"benchHost", r.benchHost},
        {"benchFolder", r.benchFolder},
        {"programVersion", r.programVersion},
        {"testerSerial", r.testerSerial},
        {"testerFirmware", r.testerFirmware},
        {"startedAt", timeText(r.startedAt)},
        {"endedAt", timeText(r.endedAt)},
        {"model", r.model},
        {"manufacturer", r.manufacturer},
        {"serialNumber", r.serialNumber},
        {"agency", r.agency},
        {"location", r.location},
        {"testedBy", r.testedBy},
        {"notes1", r.notes1},
        {"notes2", r.notes2},
        {"testType", testTypeName(r.certification)},
        {"selectedChecks", selected},
        {"laps", r.laps},
        {"memoryKey", r.memoryKey},
        {"failures", r.failures},
        {"outcome", outcomeName(r.outcome)},
        {"verboseReport", QString::fromUtf8(r.verboseReport)},
        {"terseReport", QString::fromUtf8(r.terseReport)},
        {"checks", checks},
    };
    // Only a sealed record (non-empty hash) gets a "seal" key. An unsealed one reads back with a
    // default, empty seal.
    if (r.seal.isSealed())
        o.insert("seal", sealToJson(r.seal));
    return o;
}

std::optional<RunRecord> recordFromJson(const QJsonObject &o)
{
    RunRecord r;
    r.runId = o.value("runId").toString();
    // The names must match exactly: an outcome of "Passed" with a capital fails outcomeFromName
    // and yields nullopt, as does a missing or empty runId.
    if (r.runId.isEmpty() || !outcomeFromName(o.value("outcome").toString(), &r.outcome))
        return std::nullopt;
    r.bench = o.value("bench").toString();
    r.benchHost = o.value("benchHost").toString();
    r.benchFolder = o.value("benchFolder").toString();
    r.programVersion = o.value("programVersion").toString();
    r.testerSerial = o.value("testerSerial").toString();
    r.testerFirmware = o.value("testerFirmware").toString();
    r.startedAt = timeFromJson(o.value("startedAt"));
    r.endedAt = timeFromJson(o.value("endedAt"));
    r.model = o.value("model").toString();
    r.manufacturer = o.value("manufacturer").toString();
    r.serialNumber = o.value("serialNumber").toString();
    r.agency = o.value("agency").toString();
    r.location = o.value("location").toString();
    r.testedBy = o.value("testedBy").toString();
    r.notes1 = o.value("notes1").toString();
    r.notes2 = o.value("notes2").toString();
    // Any testType other than "Certification", a missing one included, gives a diagnostics record,
    // although a default RunRecord is certification.
    r.certification = o.value("testType").toString() == testTypeName(true);
    for (const QJsonValue command : o.value("selectedChecks").toArray())
        r.selectedChecks << command.toInt();
    r.laps = o.value("laps").toInt();
    r.memoryKey = o.value("memoryKey").toBool();
    r.failures = o.value("failures").toInt();
    r.verboseReport = o.value("verboseReport").toString().toUtf8();
    r.terseReport = o.value("terseReport").toString().toUtf8();
    for (const QJsonValue value : o.value("checks").toArray()) {
        const QJsonObject c = value.toObject();
        // A verdict entry that is not an object gives lap 0, command 0, an empty name and a failed
        // verdict.
        r.checks << RecordedCheck{c.value("lap").toInt(), c.value("command").toInt(), c.value("name").toString(),
                                  c.value("passed").toBool()};
    }
    if (o.contains("seal"))
        r.seal = sealFromJson(o.value("seal").toObject());
    return r;
}

// Uses the same keys and encodings as recordToJson for the fields a summary shares with a record.
QJsonObject summaryToJson(const RunSummary &s)
{
    return QJsonObject{
        {"runId", s.runId},
        {"startedAt", timeText(s.startedAt)},
        {"serialNumber", s.serialNumber},
        {"model", s.model},
        {"agency", s.agency},
        {"testType", testTypeName(s.certification)},
        {"laps", s.laps},
        {"failures", s.failures},
        {"outcome", outcomeName(s.outcome)},
        {"bench", s.bench},
        {"benchHost", s.benchHost},
        {"benchFolder", s.benchFolder},
    };
}
