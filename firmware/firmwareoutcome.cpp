/*
 * Maps a firmware result to its status text, whether the failure picture shows, and whether Update
 * stays enabled.
 */
#include "firmwareoutcome.h"

#include "firmwareresult.h"

FirmwareOutcome firmwareOutcome(int result)
{
    switch (result) {
    case FirmwareProgrammed:
        return {"Update complete. Power cycle the VEKO.", false, false};
    // File errors, including unknown values through default, disable Update. Port, sync, erase and
    // write failures leave it enabled, so the same file can be tried again.
    case FirmwareFileCorrupt:
        return {"Error: Corrupt firmware file.", true, false};
    case FirmwarePortFailed:
        return {"Error: Cannot connect to VEKO.", true, true};
    case FirmwareSyncFailed:
        return {"Error: Cannot initialize for programming.", true, true};
    case FirmwareEraseFailed:
        return {"Error: Failed to erase FLASH.", true, true};
    case FirmwareRamWriteFailed:
        return {"Error: Failed to write data to RAM.", true, true};
    case FirmwareCopyFailed:
        return {"Error: Failed to copy data to FLASH.", true, true};
    default:
        return {"Error: Failed to open firmware file", true, false};
    }
}
