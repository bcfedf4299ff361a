/*
 * Turns each reply line into report lines while keeping the check's name and result between calls;
 * this code never resets them, so they carry over to every later line.
 */
#include "checkexchange.h"

#include "reporttext.h"
#include "tester/testerreply.h"

CheckExchange::Outcome CheckExchange::take(const QByteArray &line)
{
    Outcome outcome;
    if (line.contains("%r")) {
        const QString text = QString::fromLatin1(trimTesterReply(line.mid(2)));
        if (text.contains(QStringLiteral("Test")))
            m_name = text;
        if (text.contains(ReportText::FailMarker)) {
            ++outcome.failures;
            m_result = ReportText::FailMarker;
        }
        outcome.reply = ReportText::replyLine(text);
    }
    if (line.contains("%z")) {
        outcome.result = ReportText::resultLine(m_name, m_result);
        outcome.finished = true;
    }
    return outcome;
}
