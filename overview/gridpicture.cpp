/*
 * Renders the overview off screen, as a PNG image or as an SVG document. Both formats take their
 * size from GridGeometry::pictureSize with pictureMetrics(grid), then build a geometry of exactly
 * that size. They paint through paintCheckGrid with the whole picture exposed, so rows are at full
 * height and a lap may be a single pixel wide. saveGridPicture picks the format by the file's
 * suffix and writes through QSaveFile, so a failed save leaves any existing file as it was.
 */
#include "gridpicture.h"

#include "gridpainter.h"

#include <QBuffer>
#include <QPainter>
#include <QSaveFile>

#ifdef VEKO_HAVE_SVG
#include <QSvgGenerator>
#endif

namespace {
// Browsers take 96 pixels to the inch, so the picture opens there at the size it was drawn.
constexpr int SvgResolution = 96;

QSize pictureSizeOf(const CheckGrid &grid)
{
    return GridGeometry::pictureSize(grid.rowCount(), grid.lapCount(), pictureMetrics(grid));
}

void paintPicture(QPainter &painter, const CheckGrid &grid, const QSize &size)
{
    const GridGeometry geometry(size, grid.rowCount(), grid.lapCount(), pictureMetrics(grid));
    // Passing the whole picture as the exposed rectangle paints every row and column and the
    // header.
    paintCheckGrid(painter, grid, geometry, QRect(QPoint(0, 0), size));
}

bool writeSvg(const CheckGrid &grid, QIODevice &file)
{
#ifdef VEKO_HAVE_SVG
    const QSize size = pictureSizeOf(grid);
    QSvgGenerator generator;
    generator.setOutputDevice(&file);
    // The pixel size, 96 dots per inch and a view box of the same size keep one drawing unit per
    // picture pixel.
    generator.setResolution(SvgResolution);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setTitle(QStringLiteral("Run overview"));
    QPainter painter;
    // If painting cannot begin on the generator, nothing is drawn and false is returned.
    if (!painter.begin(&generator))
        return false;
    paintPicture(painter, grid, size);
    return painter.end();
#else
    // Without SVG support, the function only reports failure.
    Q_UNUSED(grid);
    Q_UNUSED(file);
    return false;
#endif
}
} // namespace

GridMetrics pictureMetrics()
{
    GridMetrics metrics;
    // A one-pixel minimum lets LapColumns keep every lap unmerged up to 1200 laps; beyond that,
    // laps merge.
    metrics.minColumnWidth = 1;
    return metrics;
}

GridMetrics pictureMetrics(const CheckGrid &grid)
{
    // A picture's rows are of the greatest height, and every name is drawn whole.
    return metricsForNames(grid, QFont(), pictureMetrics().maxRowHeight, pictureMetrics());
}

QImage renderGridImage(const CheckGrid &grid)
{
    QImage image(pictureSizeOf(grid), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintPicture(painter, grid, image.size());
    return image;
}

bool svgPicturesAvailable()
{
#ifdef VEKO_HAVE_SVG
    return true;
#else
    return false;
#endif
}

QByteArray gridSvg(const CheckGrid &grid)
{
    QByteArray svg;
    QBuffer buffer(&svg);
    // A buffer that fails to open and a failed drawing both give an empty array, just as a build
    // without SVG does.
    if (!buffer.open(QIODevice::WriteOnly) || !writeSvg(grid, buffer))
        return QByteArray();
    return svg;
}

bool saveGridPicture(const CheckGrid &grid, const QString &path, QString *error)
{
    // The suffix is compared case-insensitively; any other name is saved as PNG.
    const bool svg = path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive);
    if (svg && !svgPicturesAvailable()) {
        *error = QStringLiteral("SVG pictures are not available in this build");
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    const bool written = svg ? writeSvg(grid, file) : renderGridImage(grid).save(&file, "PNG");
    if (!written) {
        // Cancelling drops the temporary file, leaving the target untouched. When QSaveFile has no
        // message of its own, a generic one is given.
        file.cancelWriting();
        *error = file.errorString().isEmpty() ? QStringLiteral("The picture could not be written") : file.errorString();
        return false;
    }
    // The target is replaced only here, when the finished temporary file is committed.
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}
