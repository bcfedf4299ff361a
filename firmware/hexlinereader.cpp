/*
 * Splits a FILE stream into lines by copying from a 64 KiB buffer that refill() reloads once
 * readLine has used it all. m_position and m_length mark the unread part between calls, so a line
 * may span two fills.
 */
#include "hexlinereader.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr size_t ChunkSize = 64 * 1024;
}

HexLineReader::HexLineReader(std::FILE *file) : m_file(file), m_buffer(new char[ChunkSize]) {}

int HexLineReader::readLine(char *line, int capacity)
{
    if (capacity <= 0)
        return 0;
    size_t count = 0;
    const size_t limit = size_t(capacity - 1);
    bool lineEnd = false;
    while (count < limit && !lineEnd) {
        if (m_position == m_length && !refill())
            break;
        const char *start = m_buffer.get() + m_position;
        const size_t available = std::min(m_length - m_position, limit - count);
        const auto *feed = static_cast<const char *>(std::memchr(start, '\n', available));
        // A line feed inside the window ends the line and is copied with it. Otherwise the whole
        // window is taken, and the rest of an overlong line comes with the next call.
        const size_t taken = feed ? size_t(feed - start) + 1 : available;
        std::memcpy(line + count, start, taken);
        m_position += taken;
        count += taken;
        lineEnd = feed != nullptr;
    }
    // A CR LF line end reads as LF alone; a CR elsewhere stays.
    if (lineEnd && count >= 2 && line[count - 2] == '\r') {
        line[count - 2] = '\n';
        --count;
    }
    line[count] = '\0';
    return int(count);
}

bool HexLineReader::refill()
{
    m_position = 0;
    m_length = std::fread(m_buffer.get(), 1, ChunkSize, m_file);
    return m_length > 0;
}
