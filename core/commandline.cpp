#include "commandline.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {
// Qt names the program in the usage line as it was started (often a full path); the usage reads the same
// however the program was started.
QString usageText(const QCommandLineParser &parser)
{
    QString text = parser.helpText();
    const QString started = QStringLiteral("Usage: ") + QCoreApplication::arguments().value(0);
    if (text.startsWith(started))
        text.replace(0, started.size(), QStringLiteral("Usage: ") + QCoreApplication::applicationName());
    return text;
}
} // namespace

std::optional<int> answerCommandLine(QCommandLineParser &parser, const QStringList &arguments)
{
    QCoreApplication::setApplicationVersion(QStringLiteral(VEKO_VERSION));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    if (!parser.parse(arguments))
        return commandLineUsageError(parser, parser.errorText());
    if (parser.isSet(version)) {
        QTextStream(stdout) << QCoreApplication::applicationName() << ' ' << QCoreApplication::applicationVersion()
                            << '\n';
        return 0;
    }
    if (parser.isSet(help)) {
        QTextStream(stdout) << usageText(parser);
        return 0;
    }
    // Qt's own --help-all adds its window options to the usage; process() prints it and exits 0.
    if (parser.optionNames().contains(QStringLiteral("help-all")))
        parser.process(arguments);
    return std::nullopt;
}

int commandLineUsageError(const QCommandLineParser &parser, const QString &message)
{
    QTextStream(stderr) << QCoreApplication::applicationName() << ": " << message << "\n\n" << usageText(parser);
    return 2;
}
