// veko5000-report TEMPLATE LINES.txt OUT.pdf: prints a report through a template without the main window.
#include "core/commandline.h"
#include "linesfile.h"
#include "reports/reportrenderer.h"
#include "reports/templatereader.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QTextStream>

namespace {
// True when the variable is unset or set to an empty value.
bool unset(const char *name)
{
    return qEnvironmentVariableIsEmpty(name);
}

// Prints the message on standard error and gives exit status 1 for main to return.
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
    // The application is constructed after the platform variable is set, because it reads that
    // variable when it starts.
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("veko5000-report"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Prints report lines through a report template to a PDF file."));
    parser.addPositionalArgument(QStringLiteral("TEMPLATE"), QStringLiteral("Report template (.fr3)."));
    parser.addPositionalArgument(QStringLiteral("LINES.txt"), QStringLiteral("Report lines, one a line."));
    parser.addPositionalArgument(QStringLiteral("OUT.pdf"), QStringLiteral("PDF file to write."));
    // When answerCommandLine yields a status, main returns it at once without reading any file.
    if (const std::optional<int> answered = answerCommandLine(parser, QCoreApplication::arguments()))
        return *answered;
    const QStringList files = parser.positionalArguments();
    if (files.size() != 3)
        return commandLineUsageError(parser, QStringLiteral("Three file arguments are needed."));
    // Files are checked in argument order, so a bad template is reported before the lines file is
    // opened.
    const TemplateReadResult read = TemplateReader::readFile(files.at(0));
    if (!read.ok())
        return fail(read.error);
    QString error;
    const std::optional<QStringList> lines = readLinesFile(files.at(1), &error);
    if (!lines)
        return fail(error);
    RenderOptions options;
    options.title = QStringLiteral("Test Report");
    // The PDF goes to the third argument's path; on failure the result's error text is printed.
    const RenderResult result = renderReport(read.layout, *lines, files.at(2), options);
    if (!result.ok)
        return fail(result.error);
    // For example "out.pdf: 120 lines, 3 pages" on standard output, with exit status 0.
    QTextStream(stdout) << files.at(2) << ": " << lines->size() << " lines, " << result.pageCount << " pages\n";
    return 0;
}
