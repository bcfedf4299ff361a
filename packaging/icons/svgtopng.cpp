// svgtopng ICON.svg SIZE OUT.png: renders a square SVG icon to a SIZE x SIZE PNG with a transparent background.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

int main(int argc, char *argv[])
{
    // The arguments are read through QCoreApplication once the application object has taken argv.
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    bool ok = false;
    const int size = arguments.value(2).toInt(&ok);
    // Exactly three arguments and a positive whole size are required. A bad call exits with 2; an
    // unreadable SVG or an unwritable PNG exits with 1.
    if (arguments.size() != 4 || !ok || size <= 0) {
        QTextStream(stderr) << "Usage: svgtopng ICON.svg SIZE OUT.png\n";
        return 2;
    }
    QSvgRenderer renderer(arguments.at(1));
    if (!renderer.isValid()) {
        QTextStream(stderr) << "svgtopng: cannot read " << arguments.at(1) << '\n';
        return 1;
    }
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // With no target rectangle, the renderer draws over the whole image.
    renderer.render(&painter);
    // The painter is ended before saving, so the drawing is complete in the image.
    painter.end();
    // The output's folder is created if needed; if that fails, the save below reports the error.
    QDir().mkpath(QFileInfo(arguments.at(3)).path());
    if (!image.save(arguments.at(3), "PNG")) {
        QTextStream(stderr) << "svgtopng: cannot write " << arguments.at(3) << '\n';
        return 1;
    }
    return 0;
}
