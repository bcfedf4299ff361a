#include "uartline.h"

#include <cmath>
#include <vector>

QByteArray receiveUartFrames(const QByteArray &sent, double senderBaud, double receiverBaud, int *framingErrors)
{
    if (framingErrors)
        *framingErrors = 0;
    if (sent.isEmpty() || senderBaud <= 0 || receiverBaud <= 0)
        return {};
    // The line as the sender drives it, one entry per sender bit: start, eight data bits LSB first, stop.
    std::vector<char> bits;
    bits.reserve(static_cast<size_t>(sent.size()) * 10);
    for (const char c : sent) {
        const auto byte = static_cast<unsigned char>(c);
        bits.push_back(0);
        for (int b = 0; b < 8; ++b)
            bits.push_back(static_cast<char>((byte >> b) & 1));
        bits.push_back(1);
    }
    const auto count = static_cast<long>(bits.size());
    // Times are in sender bit times; the receiver's bit lasts `ratio` of them.
    const double ratio = senderBaud / receiverBaud;
    auto level = [&](double t) {
        if (t < 0)
            return 1;
        const auto i = static_cast<long>(std::floor(t));
        return i < count ? int(bits[static_cast<size_t>(i)]) : 1;
    };
    QByteArray received;
    double searchFrom = 0;
    for (;;) {
        // The next falling edge: a sender bit boundary with high before and low after.
        long edge = std::max(0L, static_cast<long>(std::ceil(searchFrom)));
        while (edge < count &&
               !(bits[static_cast<size_t>(edge)] == 0 && (edge == 0 || bits[static_cast<size_t>(edge - 1)] == 1)))
            ++edge;
        if (edge >= count)
            break;
        const double start = static_cast<double>(edge);
        if (level(start + 0.5 * ratio) != 0) {
            // A glitch, not a start bit: look again after it.
            searchFrom = start + 0.5 * ratio;
            continue;
        }
        unsigned value = 0;
        for (int b = 0; b < 8; ++b)
            value |= static_cast<unsigned>(level(start + (b + 1.5) * ratio)) << b;
        if (level(start + 9.5 * ratio) == 0 && framingErrors)
            ++*framingErrors;
        received.append(static_cast<char>(value));
        searchFrom = start + 9.5 * ratio;
    }
    return received;
}
