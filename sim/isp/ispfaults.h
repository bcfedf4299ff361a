#pragma once

#include <QtGlobal>

// Faults the simulated bootloader can be told to show. Counts are 1-based and start again at each reset;
// every fault fires once and is then spent (set the faults again to re-arm them).
struct IspFaults
{
    // Answer RESEND to checksum line resendChecksum of the resendBlock-th accepted W command.
    int resendBlock = 0;
    int resendChecksum = 0;

    // Answer errorCode instead of running the errorOccurrence-th command with the letter errorCommand.
    char errorCommand = 0;
    int errorOccurrence = 1;
    int errorCode = 0;

    // Go silent (no echo, no answer) once this many bytes have arrived; 0: not even "?" is answered.
    qint64 silenceAfterBytes = -1;

    // Go silent when data line silenceLine of the silenceBlock-th accepted W command has arrived.
    int silenceBlock = 0;
    int silenceLine = 0;
};
