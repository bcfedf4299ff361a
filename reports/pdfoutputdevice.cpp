/*
 * Forwards each write to the target, counting the bytes and keeping the last TailSize of them for
 * the trailer; reading always fails.
 */
#include "pdfoutputdevice.h"

PdfOutputDevice::PdfOutputDevice(QIODevice *target) : m_target(target) {}

qint64 PdfOutputDevice::readData(char *, qint64)
{
    return -1;
}

qint64 PdfOutputDevice::writeData(const char *data, qint64 size)
{
    const qint64 written = m_target->write(data, size);
    if (written <= 0)
        return written;
    m_written += written;
    // A write at least TailSize long replaces the tail outright.
    if (written >= TailSize) {
        m_tail = QByteArray(data + written - TailSize, TailSize);
    } else {
        m_tail.append(data, written);
        if (m_tail.size() > TailSize)
            m_tail.remove(0, m_tail.size() - TailSize);
    }
    return written;
}
