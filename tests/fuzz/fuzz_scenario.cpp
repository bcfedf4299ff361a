// Any bytes as a scenario file for the simulator. A scenario it accepts must stay within the bounds the
// simulator relies on: delays that cannot freeze it for hours, commands in the tester's range.
#include "sim/scenario.h"

#include <cstdlib>

namespace {
constexpr int MaxDelayMs = 3600 * 1000;

bool delayOk(int ms)
{
    return ms >= 0 && ms <= MaxDelayMs;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString error;
    const std::optional<Scenario> scenario =
        parseScenario(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), QDate(2026, 12, 12), &error);
    if (!scenario) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    if (!delayOk(scenario->replyDelayMs) || !delayOk(scenario->lineDelayMs) || !delayOk(scenario->checkDelayMs))
        std::abort();
    if (scenario->calibrationDate.isEmpty())
        std::abort();
    for (auto check = scenario->checks.cbegin(); check != scenario->checks.cend(); ++check) {
        if (check.key() < 0 || check.key() > 9999 || !delayOk(check.value().delayMs))
            std::abort();
    }
    return 0;
}
