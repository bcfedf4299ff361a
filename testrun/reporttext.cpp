/*
 * Builds every report text as plain strings or as ReportLine blocks with their colours; nothing
 * here writes anything. Failing results carry FailMarker, and both the colour choice and the
 * verdict tests elsewhere look for that marker.
 */
#include "reporttext.h"

namespace ReportText {

const QString FailMarker = QStringLiteral("Fail**");

namespace {
// This is a single space, not an empty string: the "blank" lines of a report hold one space.
const QString Blank = QStringLiteral(" ");

ReportBlock plain(const QStringList &texts)
{
    ReportBlock block;
    for (const QString &text : texts)
        block << ReportLine{text};
    return block;
}

ReportBlock setupError(const QString &reason)
{
    ReportBlock block = plain({Blank, QStringLiteral("Test Setup Error!!"), Blank, reason, Blank});
    // Only the result line is red. The trailing Black puts the writing colour back for whatever
    // comes after the block.
    block << ReportLine{QStringLiteral(" -Test Result = Fail**"), Ink::Red} << ReportLine{Blank, Ink::Black};
    return block;
}
} // namespace

QStringList header(const RunHeader &h)
{
    // The certification flag of the header decides between the two titles; the rest of the header
    // is the same for both.
    const QString title = h.certification ? QStringLiteral("ZAD Cabinet Monitor Unit (CMU) Certification Test Report")
                                          : QStringLiteral("ZAD Cabinet Monitor Unit (CMU) Diagnostics Test Report");
    // There are 21 entries, counting the title and the trailing blank. The labels are padded so
    // that the colons line up within each section.
    return {
        title,
        Blank,
        QStringLiteral("CMU INFORMATION"),
        QStringLiteral("Model         : ") + h.model,
        QStringLiteral("Manufacturer  : ") + h.manufacturer,
        QStringLiteral("Serial Number : ") + h.serialNumber,
        QStringLiteral("Agency        : ") + h.agency,
        QStringLiteral("Location      : ") + h.location,
        QStringLiteral("Tested By     : ") + h.testedBy,
        QStringLiteral("Note1         : ") + h.notes1,
        QStringLiteral("Note2         : ") + h.notes2,
        Blank,
        QStringLiteral("TESTER INFORMATION"),
        QStringLiteral("Model            : VEKO-5000"),
        QStringLiteral("Serial Number    : ") + h.testerSerialNumber,
        QStringLiteral("Firmware Version : ") + h.testerFirmwareVersion,
        QStringLiteral("Software Version : ") + h.softwareVersion,
        QStringLiteral("Manufacturer     : NILO"),
        Blank,
        QStringLiteral("Testing Started: ") + h.startTime,
        Blank,
    };
}

QString callingTester(Report report)
{
    // The two texts differ only in the terse report's fourth dot.
    return report == Report::Terse ? QStringLiteral("Calling the VEKO ....") : QStringLiteral("Calling the VEKO ...");
}

QString couldNotConnect()
{
    return QStringLiteral("Could not connect to VEKO!");
}

QString notResponding()
{
    return QStringLiteral("VEKO not responding!");
}

ReportLine testerLost()
{
    return {notResponding(), Ink::Red, Ink::Black};
}

ReportBlock keyLine(const QString &testKey)
{
    return plain({QStringLiteral("CMU Memory Key = ") + testKey, Blank});
}

ReportBlock lapHeader(const QString &lapStatus)
{
    return plain({lapStatus, Blank});
}

QString lapStatus(int lapNumber, const QString &lapsText)
{
    // The laps field text is inserted as typed; lapStatus(2, "5") gives "Lap 2 of 5".
    return QStringLiteral("Lap %1 of %2").arg(lapNumber).arg(lapsText);
}

ReportLine replyLine(const QString &resultText)
{
    // A reply is red when FailMarker appears anywhere in it, not only when it is the whole reply.
    return {resultText, resultText.contains(FailMarker) ? Ink::Red : Ink::Black};
}

ReportLine resultLine(const QString &checkName, const QString &result)
{
    // leftJustified pads without cutting. "Alpha" becomes 50 characters followed by " : " and the
    // result, and a name longer than 50 characters is kept whole, which pushes the colon further
    // right.
    return {checkName.leftJustified(50, QLatin1Char(' ')) + QStringLiteral(" : ") + result,
            result.contains(FailMarker) ? Ink::Red : Ink::Black};
}

ReportBlock modelMismatch()
{
    return setupError(QStringLiteral("CMU responds as CMU-2212-LV"));
}

ReportBlock keyMissing()
{
    return setupError(QStringLiteral("Did not find the NILO test key in the CMU"));
}

ReportLine cancelLine()
{
    // The leading CR LF makes the document store an empty red line ahead of the cancel text.
    return {QStringLiteral("\r\nTest Canceled: Fail**"), Ink::Red, Ink::Black};
}

QString completionPrefix(bool completed)
{
    return completed ? QStringLiteral("Testing Completed: ") : QStringLiteral("Testing not completed: ");
}

ReportBlock completion(Report report, const QString &prefix, const QString &endTime, int failureCount)
{
    // The first element is an empty string rather than Blank, so this block starts with a truly
    // empty line.
    ReportBlock block = plain({QString(), prefix + endTime});
    if (failureCount == 0) {
        block << ReportLine{QStringLiteral("No failures")};
        return block;
    }
    // A failure count of 3 gives "Failure count = 3" in the verbose report, while the terse report
    // always gets the same sentence.
    const QString summary = report == Report::Verbose ? QStringLiteral("Failure count = %1").arg(failureCount)
                                                      : QStringLiteral("Failures were found");
    block << ReportLine{summary, Ink::Red, Ink::Black};
    return block;
}

} // namespace ReportText
