/*
 * Shows progress for the run: checkDone counts checks and, only on a terminal with a known total,
 * redraws a 40-character bar in place; say clears any bar before writing its line.
 */
#include "progressline.h"

#include <algorithm>

#include <unistd.h>

namespace {
constexpr int BarWidth = 40;
}

ProgressLine::ProgressLine(std::FILE *stream) : m_stream(stream), m_terminal(isatty(fileno(stream)) != 0) {}

void ProgressLine::checkDone(int failures)
{
    ++m_done;
    if (!m_terminal || m_total <= 0)
        return;
    // Five of 20 checks fill 40 * 5 / 20 = 10 characters; min keeps the bar full if more checks
    // finish than the total.
    const int filled = BarWidth * std::min(m_done, m_total) / m_total;
    const QByteArray bar = QByteArray(filled, '#') + QByteArray(BarWidth - filled, '-');
    std::fprintf(m_stream, "\r[%s] %d/%d checks, %d failure(s)", bar.constData(), m_done, m_total, failures);
    std::fflush(m_stream);
    m_barShown = true;
}

void ProgressLine::say(const QString &text)
{
    clearBar();
    std::fprintf(m_stream, "%s\n", text.toLocal8Bit().constData());
    std::fflush(m_stream);
}

void ProgressLine::clearBar()
{
    if (!m_barShown)
        return;
    // Erases the bar's line; the next redraw puts it back under the new line.
    std::fprintf(m_stream, "\r\033[K");
    m_barShown = false;
}
