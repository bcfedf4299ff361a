/*
 * Opens the bootloader port when built, and closes it only if opening returned 0.
 */
#include "bootloadersession.h"

#include "tester/bootloaderport.h"

BootloaderSession::BootloaderSession() : m_open(OpenBootloaderPort() == 0) {}

BootloaderSession::~BootloaderSession()
{
    if (m_open)
        CloseBootloaderPort();
}
