#include "pdffile.h"

#include <QIODevice>

#include <zlib.h>

namespace {
// Bytes gathered before they go to the device.
constexpr size_t FlushAt = 256 * 1024;
} // namespace

PdfFile::PdfFile(QIODevice &device) : m_device(device)
{
    m_pending.reserve(FlushAt * 2);
    // The binary comment tells transfer programs the file is not text.
    const QByteArray header = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    write(header.constData(), header.size());
    m_offsets.push_back(0);
}

int PdfFile::reserve()
{
    m_offsets.push_back(-1);
    return int(m_offsets.size() - 1);
}

void PdfFile::write(const char *data, qint64 size)
{
    m_pending.append(data, size_t(size));
    m_digest.addData(QByteArrayView(data, size));
    m_offset += size;
    if (m_pending.size() >= FlushAt)
        flush();
}

void PdfFile::flush()
{
    if (!m_failed && m_device.write(m_pending.data(), qint64(m_pending.size())) != qint64(m_pending.size()))
        m_failed = true;
    m_pending.clear();
}

void PdfFile::begin(int object)
{
    m_offsets[size_t(object)] = m_offset;
    const QByteArray start = QByteArray::number(object) + " 0 obj\n";
    write(start.constData(), start.size());
}

void PdfFile::writeObject(int object, const QByteArray &body)
{
    begin(object);
    write(body.constData(), body.size());
    write("\nendobj\n", 8);
}

// The fastest level: page text still shrinks to about an eighth, and deflating at the default level would
// take more time than laying the pages out.
void PdfFile::writeStream(int object, const char *data, size_t size, const QByteArray &extra)
{
    m_deflated.resize(compressBound(uLong(size)));
    uLongf length = uLongf(m_deflated.size());
    if (compress2(reinterpret_cast<Bytef *>(m_deflated.data()), &length, reinterpret_cast<const Bytef *>(data),
                  uLong(size), Z_BEST_SPEED) != Z_OK) {
        m_failed = true;
        return;
    }
    begin(object);
    const QByteArray dictionary =
        "<<\n/Length " + QByteArray::number(qulonglong(length)) + "\n/Filter /FlateDecode\n" + extra + ">>\nstream\n";
    write(dictionary.constData(), dictionary.size());
    write(m_deflated.data(), qint64(length));
    write("\nendstream\nendobj\n", 18);
}

bool PdfFile::finish(int root, int info)
{
    const qint64 xref = m_offset;
    const QByteArray id = m_digest.result().toHex().toUpper();
    QByteArray table = "xref\n0 " + QByteArray::number(qsizetype(m_offsets.size())) + "\n0000000000 65535 f \n";
    for (size_t object = 1; object < m_offsets.size(); ++object) {
        // An object reserved but never written would leave the file unreadable.
        if (m_offsets[object] < 0)
            return false;
        table += QByteArray::number(m_offsets[object]).rightJustified(10, '0') + " 00000 n \n";
    }
    table += "trailer\n<<\n/Size " + QByteArray::number(qsizetype(m_offsets.size())) + "\n/Root " +
             QByteArray::number(root) + " 0 R\n/Info " + QByteArray::number(info) + " 0 R\n/ID [<" + id + "> <" + id +
             ">]\n>>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    write(table.constData(), table.size());
    flush();
    return !m_failed;
}
