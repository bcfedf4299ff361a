#pragma once

// Outcome of a firmware update, shown by the firmware panel as a fixed text.
enum FirmwareResult : int {
    FirmwareProgrammed = 0,
    FirmwareFileUnreadable = -1, // cannot be opened, or no memory for the image
    FirmwareFileCorrupt = -2,    // corrupt, without end record, or without any data
    FirmwarePortFailed = -3,     // bootloader port cannot be opened
    FirmwareSyncFailed = -4,     // synchronisation, echo-off or unlock failed
    FirmwareEraseFailed = -5,    // prepare or erase of the sector range failed
    FirmwareRamWriteFailed = -6, // write to RAM or a data checksum failed
    FirmwareCopyFailed = -7,     // prepare or copy to flash of a block failed
};
