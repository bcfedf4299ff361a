// Any bytes as the tester's replies, read as a run reads them: line by line through the port functions,
// each line handed to the check exchange (and trimmed, as identification replies are). Lines must stay inside the run's
// buffer and the exchange must count at most one failure per line and end a check only on "%z".
#include "bytesdriver.h"
#include "tester/testerport.h"
#include "tester/testerreply.h"
#include "testrun/checkexchange.h"

#include <cstdlib>
#include <cstring>

namespace {
constexpr int LineBufferSize = 128; // the run's own
constexpr int EmptyReadLimit = 8;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    InstantPump pump;
    ScopedEventPump scopedPump(&pump);
    BytesDriver driver(data, size);
    setFtdiDriver(&driver);
    if (OpenTesterPort() != 0)
        std::abort();

    char line[LineBufferSize + 1];
    line[LineBufferSize] = '\x7f'; // a guard past the run's buffer
    CheckExchange exchange;
    for (;;) {
        const int count = ReadTesterLine(line, LineBufferSize, EmptyReadLimit);
        if (count < 0 || count > LineBufferSize - 1 || line[count] != '\0' || line[LineBufferSize] != '\x7f')
            std::abort();
        if (count == 0)
            break;
        // Identification replies are used trimmed; check replies go to the exchange as read.
        const QByteArray raw(line);
        const QByteArray trimmed = trimTesterReply(raw);
        if (!trimmed.isEmpty() && static_cast<unsigned char>(trimmed.back()) <= 32)
            std::abort();
        const CheckExchange::Outcome outcome = exchange.take(raw);
        if (outcome.failures < 0 || outcome.failures > 1)
            std::abort();
        if (outcome.finished != raw.contains("%z") || outcome.finished != outcome.result.has_value())
            std::abort();
        if (outcome.finished)
            exchange = CheckExchange();
    }
    CloseTesterPort();
    setFtdiDriver(nullptr);
    return 0;
}
