/*
 * Maps a simulated check index to its fixed name. The table holds 22 names for indices 2 to 23.
 */
#include "checknames.h"

QByteArray simulatedCheckName(int checkIndex)
{
    static const char *const names[] = {
        "SB#1 Valid Response",        "SB#1 Invalid CRC",       "SB#1 Invalid Address",  "SB#1 Local Flash Latch",
        "SB#1 Local Flash Non-Latch", "LF Status Fault",        "LF Status No Fault",    "CB Trip Status Fault",
        "CB Trip Status No Fault",    "MC Coil Status",         "MC Secondary Status",   "FTR Coil Status",
        "Door Switch Front Input",    "Door Switch Rear Input", "GRN Conflict Detect",   "YEL Conflict Detect",
        "Multiple Indication Detect", "Fault Ignore",           "Lack of Signal Detect", "Lack of Signal Ignore",
        "Short YEL Detect",           "Cabinet Memory Key",
    };
    if (checkIndex < 2 || checkIndex > 23)
        return QByteArray();
    // Index 2 reads names[0], and index 23 reads names[21], "Cabinet Memory Key".
    return QByteArray(names[checkIndex - 2]);
}
