#pragma once

#include <QByteArray>
#include <QCryptographicHash>

#include <string>
#include <vector>

class QIODevice;

// A PDF written object by object straight to its device, each object once, with the cross-reference
// table at the end. Streams are deflated. Object numbers may be reserved before their objects are written.
class PdfFile
{
public:
    explicit PdfFile(QIODevice &device);

    int reserve();
    // A whole object with this number; `body` goes between "obj" and "endobj".
    void writeObject(int object, const QByteArray &body);
    // A stream object; `extra` adds entries to its dictionary.
    void writeStream(int object, const char *data, size_t size, const QByteArray &extra = {});
    // The cross-reference table and the trailer, whose file identifier is a digest of everything written
    // before it; false when any write failed.
    bool finish(int root, int info);

private:
    void write(const char *data, qint64 size);
    void flush();
    void begin(int object);

    QIODevice &m_device;
    qint64 m_offset = 0;
    bool m_failed = false;
    std::vector<qint64> m_offsets;
    QCryptographicHash m_digest{QCryptographicHash::Md5};
    // Reused from stream to stream, so their memory is taken once; the device gets few, large writes.
    std::string m_deflated;
    std::string m_pending;
};
