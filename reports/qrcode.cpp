#include "qrcode.h"

#include "reportcanvas.h"

#include <qrencode.h>

#include <algorithm>
#include <memory>

namespace {
// Two modules inside the box; the white of the page around the footer gives the rest of the quiet zone.
constexpr int QuietZone = 2;

struct CodeFree
{
    void operator()(QRcode *code) const { QRcode_free(code); }
};
} // namespace

QList<QList<bool>> qrModules(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    const std::unique_ptr<QRcode, CodeFree> code(QRcode_encodeString(bytes.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1));
    QList<QList<bool>> modules;
    if (!code)
        return modules;
    for (int row = 0; row < code->width; ++row) {
        QList<bool> line(code->width);
        for (int column = 0; column < code->width; ++column)
            line[column] = (code->data[row * code->width + column] & 1) != 0;
        modules << line;
    }
    return modules;
}

void drawQrCode(ReportCanvas &canvas, const QRectF &box, const QList<QList<bool>> &modules)
{
    if (modules.isEmpty())
        return;
    const qsizetype size = modules.size();
    const qreal module = std::min(box.width(), box.height()) / qreal(size + 2 * qsizetype(QuietZone));
    const QPointF corner(box.center().x() - module * qreal(size) / 2, box.center().y() - module * qreal(size) / 2);
    for (qsizetype row = 0; row < size; ++row) {
        // Each run of dark modules in a row is one rectangle: fewer operators, no hairline seams between them.
        qsizetype column = 0;
        while (column < size) {
            if (!modules.at(row).at(column)) {
                ++column;
                continue;
            }
            const qsizetype start = column;
            while (column < size && modules.at(row).at(column))
                ++column;
            canvas.fillRect(QRectF(corner.x() + module * qreal(start), corner.y() + module * qreal(row),
                                   module * qreal(column - start), module));
        }
    }
}
