/*
 * Holds the fixed list of the 22 diagnostic check names, in a fixed order. It is built on the
 * first call and returned by reference, so every caller shares the same list.
 */
#include "diagnosticchecks.h"

const QStringList &diagnosticCheckNames()
{
    // A function-local static is initialised once, and C++ makes that first initialisation
    // thread-safe.
    static const QStringList names = {
        QStringLiteral("SB#1 Valid Response"),
        QStringLiteral("SB#1 Invalid CRC"),
        QStringLiteral("SB#1 Invalid Address"),
        QStringLiteral("SB#1 Send to Local Flash (Latch)"),
        QStringLiteral("SB#1 Send to Local Flash (Non-Latch)"),
        QStringLiteral("LF Status Fault"),
        QStringLiteral("LF Status No Fault"),
        QStringLiteral("CB Trip Status Fault"),
        QStringLiteral("CB Trip Status No Fault"),
        QStringLiteral("MC Coil Status"),
        QStringLiteral("MC Secondary Status"),
        QStringLiteral("FTR Coil Status"),
        QStringLiteral("Door Switch Front Input"),
        QStringLiteral("Door Switch Rear Input"),
        QStringLiteral("GRN Conflict Detect"),
        QStringLiteral("YEL Conflict Detect"),
        QStringLiteral("Multiple Indication  Detect"),
        QStringLiteral("Fault Ignore"),
        QStringLiteral("Lack of Signal Detect"),
        QStringLiteral("Lack of Signal Ignore"),
        QStringLiteral("Short YEL Detect"),
        QStringLiteral("Cabinet Memory Key"),
    };
    return names;
}
