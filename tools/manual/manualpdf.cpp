// veko5000-manual MANUAL.md IMAGE_FOLDER OUT.pdf: the user manual from its Markdown source, with the
// program's screenshots, a contents with page numbers and numbered pages. Needs no display.
#include "manualdocument.h"
#include "manualprinter.h"

#include <QApplication>
#include <QFile>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>

#include <cstdio>

namespace {
const QString Title = QStringLiteral("VEKO-5000 Test Manager User's Manual");
} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: veko5000-manual MANUAL.md IMAGE_FOLDER OUT.pdf\n");
        return 2;
    }
    QFile source(QString::fromLocal8Bit(argv[1]));
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "veko5000-manual: cannot read %s\n", argv[1]);
        return 1;
    }
    const QString markdown = QString::fromUtf8(source.readAll());

    // Written to a temporary file first, so a failed build never leaves half a manual in place.
    QSaveFile out(QString::fromLocal8Bit(argv[3]));
    if (!out.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "veko5000-manual: cannot write %s\n", argv[3]);
        return 1;
    }
    {
        QPdfWriter writer(&out);
        writer.setPageSize(QPageSize(QPageSize::Letter));
        writer.setPageMargins(QMarginsF(20, 18, 20, 12), QPageLayout::Millimeter);
        writer.setTitle(Title);
        writer.setCreator(QStringLiteral("VEKO-5000 Test Manager"));
        ManualPrinter printer(writer);
        ManualDocument manual;
        if (!manual.load(markdown, QString::fromLocal8Bit(argv[2]), printer.contentWidth())) {
            for (const QString &name : manual.missingImages())
                std::fprintf(stderr, "veko5000-manual: picture %s was not produced\n", qPrintable(name));
            out.cancelWriting();
            return 1;
        }
        if (!printer.print(manual, Title)) {
            std::fprintf(stderr, "veko5000-manual: cannot print to %s\n", argv[3]);
            out.cancelWriting();
            return 1;
        }
    }
    if (!out.commit()) {
        std::fprintf(stderr, "veko5000-manual: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
