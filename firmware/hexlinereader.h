#pragma once

#include <cstdio>
#include <memory>

// Reads a text file line by line through a large buffer. A carriage return directly before a line feed is
// read as the line feed alone, as a text-mode read would, so CR LF and LF files give the same lines and
// the same line lengths.
class HexLineReader
{
public:
    explicit HexLineReader(std::FILE *file);

    // Copies at most capacity - 1 characters of the next line, up to and including its line feed, into
    // line and terminates it. Returns how many were copied; 0 at the end of the file or on a read error.
    int readLine(char *line, int capacity);

private:
    bool refill();

    std::FILE *m_file;
    std::unique_ptr<char[]> m_buffer;
    size_t m_position = 0;
    size_t m_length = 0;
};
