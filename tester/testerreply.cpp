/*
 * Trims trailing bytes of code 32 or below; the unsigned comparison keeps bytes above 127.
 */
#include "testerreply.h"

QByteArray trimTesterReply(const QByteArray &line)
{
    int end = line.size();
    while (end > 0 && static_cast<unsigned char>(line.at(end - 1)) <= 32)
        --end;
    return line.left(end);
}
