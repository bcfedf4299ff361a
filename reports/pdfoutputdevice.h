#pragma once

#include <QByteArray>
#include <QIODevice>

// Passes a PDF through to its file while keeping the last bytes written, where the trailer is, so that an
// update can be appended once the PDF engine is done.
class PdfOutputDevice : public QIODevice
{
public:
    static constexpr qsizetype TailSize = 4096;

    explicit PdfOutputDevice(QIODevice *target);

    bool isSequential() const override { return true; }
    QByteArray tail() const { return m_tail; }
    qint64 bytesWritten() const { return m_written; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    QIODevice *m_target;
    QByteArray m_tail;
    qint64 m_written = 0;
};
