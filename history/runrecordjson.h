#pragma once

#include "runrecord.h"

#include <QJsonObject>
#include <optional>

// A record as one JSON object: the spool keeps records this way, and the command line exports them so.
QJsonObject recordToJson(const RunRecord &record);
std::optional<RunRecord> recordFromJson(const QJsonObject &object);

// A search row as a JSON object, the same keys as a record without reports and verdicts.
QJsonObject summaryToJson(const RunSummary &summary);
