#include "hexlinereader.h"

namespace {
constexpr size_t ChunkSize = 64 * 1024;
}

HexLineReader::HexLineReader(std::FILE *file) : m_file(file), m_buffer(new char[ChunkSize]) {}

int HexLineReader::readLine(char *line, int capacity)
{
    if (capacity <= 0)
        return 0;
    int count = 0;
    while (count < capacity - 1) {
        int c = next();
        if (c < 0)
            break;
        if (c == '\r' && peek() == '\n')
            c = next();
        line[count++] = char(c);
        if (c == '\n')
            break;
    }
    line[count] = '\0';
    return count;
}

int HexLineReader::next()
{
    if (m_position == m_length && !refill())
        return -1;
    return static_cast<unsigned char>(m_buffer[m_position++]);
}

int HexLineReader::peek()
{
    if (m_position == m_length && !refill())
        return -1;
    return static_cast<unsigned char>(m_buffer[m_position]);
}

bool HexLineReader::refill()
{
    m_position = 0;
    m_length = std::fread(m_buffer.get(), 1, ChunkSize, m_file);
    return m_length > 0;
}
