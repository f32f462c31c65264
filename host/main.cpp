/*
 * Turns the command line into DemoHostOptions and hands control to a DemoHost, which start()
 * prepares and run() then plays. The exit code is 1 when start() fails and otherwise whatever
 * run() returns. The application object comes first, since parsing and the host both rely on it.
 */
#include "host/DemoHost.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTextStream>

#include <cstdio>

int main(int argc, char *argv[])
{
    // The demo host shows no window; run without a display when none is set.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform plug-in in this constructor, so the variable above has to be set
    // before it.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("parlix-demo-host"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Loads the chat-data plug-in and plays a scenario of events to it."));
    parser.addHelpOption();
    const QCommandLineOption dataOption(QStringLiteral("data"), QStringLiteral("Data folder (created when missing)."),
                                        QStringLiteral("DIR"), QStringLiteral("demo-data"));
    const QCommandLineOption accountOption(QStringLiteral("account"), QStringLiteral("Account name."), QStringLiteral("NAME"));
    const QCommandLineOption scenarioOption(QStringLiteral("scenario"), QStringLiteral("Scenario file."),
                                            QStringLiteral("FILE"), QStringLiteral(PARLIX_DEFAULT_SCENARIO));
    const QCommandLineOption pluginOption(QStringLiteral("plugin"), QStringLiteral("Plug-in module to load."),
                                          QStringLiteral("FILE"), QStringLiteral(PARLIX_DEFAULT_PLUGIN));
    const QCommandLineOption urlsOption(QStringLiteral("urls"),
                                        QStringLiteral("Server-address file (instead of allurl.ini beside the host)."),
                                        QStringLiteral("FILE"));
    parser.addOptions({dataOption, accountOption, scenarioOption, pluginOption, urlsOption});
    // Ends the process itself after --help or an unknown option, so the code below sees only a
    // command line that parsed.
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    DemoHostOptions options;
    options.dataDir = parser.value(dataOption);
    // This option and "urls" have no default: when not given they arrive as empty strings.
    options.account = parser.value(accountOption);
    options.scenarioPath = parser.value(scenarioOption);
    options.pluginPath = parser.value(pluginOption);
    options.urlsPath = parser.value(urlsOption);

    // Declared after the two streams it is given, so it is destroyed before them.
    DemoHost host(options, out, err);
    if (!host.start()) {
        err.flush();
        return 1;
    }
    return host.run();
}
