// Any bytes as the tester's calibration date reply, trimmed as the information screen trims it. A date it
// accepts is a real date that the screen can show and age.
#include "tester/calibrationdate.h"
#include "tester/testerreply.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first byte picks today, so the two-digit year window moves too.
    if (size == 0)
        return 0;
    const QDate today = QDate(1990, 1, 1).addDays(qint64(data[0]) * 173);
    const QByteArray reply = trimTesterReply(QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)));
    const QDate date = parseCalibrationDate(reply, today);
    const bool overdue = calibrationOverdue(date, today);
    if (!date.isValid()) {
        if (!overdue)
            std::abort();
        return 0;
    }
    if (date.year() < 1 || date.year() > 9999 || formatCalibrationDate(date).size() != 8)
        std::abort();
    if (overdue != (calibrationAgeDays(date, today) > 365))
        std::abort();
    return 0;
}
