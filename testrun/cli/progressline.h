#pragma once

#include <QString>

#include <cstdio>

// The run's progress on stderr: a line per lap and the run's end; on a terminal also a bar of the checks done,
// redrawn in place and cleared before any other line.
class ProgressLine
{
public:
    explicit ProgressLine(std::FILE *stream);

    void setTotal(int checks) { m_total = checks; }
    void checkDone(int failures);
    // A line of its own, under the bar.
    void say(const QString &text);

private:
    void clearBar();

    std::FILE *m_stream;
    bool m_terminal = false;
    bool m_barShown = false;
    int m_total = 0;
    int m_done = 0;
};
