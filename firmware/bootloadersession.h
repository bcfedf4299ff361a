#pragma once

// The bootloader port, open for the lifetime of the object: closed on every way out of the procedure.
class BootloaderSession
{
public:
    BootloaderSession();
    ~BootloaderSession();
    BootloaderSession(const BootloaderSession &) = delete;
    BootloaderSession &operator=(const BootloaderSession &) = delete;

    bool isOpen() const { return m_open; }

private:
    bool m_open = false;
};
