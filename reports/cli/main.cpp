// veko5000-report TEMPLATE LINES.txt OUT.pdf: prints a report through a template without the main window.
#include "linesfile.h"
#include "reportrenderer.h"
#include "templatereader.h"

#include <QGuiApplication>
#include <QTextStream>

namespace {
bool unset(const char *name) { return qEnvironmentVariableIsEmpty(name); }

int fail(const QString &message)
{
    QTextStream(stderr) << message << '\n';
    return 1;
}
} // namespace

int main(int argc, char *argv[])
{
    // Fonts need a GUI application, a display does not.
    if (unset("DISPLAY") && unset("WAYLAND_DISPLAY") && unset("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 4) {
        QTextStream(stderr) << "Usage: veko5000-report TEMPLATE LINES.txt OUT.pdf\n";
        return 2;
    }
    const TemplateReadResult read = TemplateReader::readFile(arguments.at(1));
    if (!read.ok())
        return fail(read.error);
    QString error;
    const std::optional<QStringList> lines = readLinesFile(arguments.at(2), &error);
    if (!lines)
        return fail(error);
    RenderOptions options;
    options.title = QStringLiteral("Test Report");
    const RenderResult result = renderReport(read.layout, *lines, arguments.at(3), options);
    if (!result.ok)
        return fail(result.error);
    QTextStream(stdout) << arguments.at(3) << ": " << lines->size() << " lines, " << result.pageCount << " pages\n";
    return 0;
}
