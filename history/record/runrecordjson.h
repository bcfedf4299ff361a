#pragma once

#include "runrecord.h"

#include <QJsonObject>
#include <optional>

// A record as one JSON object: the spool keeps records this way, and the command line exports them so.
QJsonObject recordToJson(const RunRecord &record);
std::optional<RunRecord> recordFromJson(const QJsonObject &object);

// A seal as the spool and the sealed export keep it: hashes as hex, key and signature as base64.
QJsonObject sealToJson(const RecordSeal &seal);
RecordSeal sealFromJson(const QJsonObject &object);

// A search row as a JSON object, the same keys as a record without reports and verdicts.
QJsonObject summaryToJson(const RunSummary &summary);
