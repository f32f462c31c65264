#ifndef PARLIX_HOST_DEMOHOST_H
#define PARLIX_HOST_DEMOHOST_H

#include "host/Scenario.h"

#include <QPluginLoader>
#include <QString>
#include <QTextStream>

#include <memory>

class CLogThread;
class CPassportLoginServer;
class DemoFileServer;
class CLogWriter;
class CommonData;
class CServerSettings;
class ConversationReport;
class HostReceiver;
class LoginUserInfo;
class PluginInterface;
class UserSettings;

struct DemoHostOptions
{
    QString pluginPath;
    QString scenarioPath;
    QString dataDir = QStringLiteral("demo-data");
    QString account;
    QString domain;
    QString urlsPath; // server-address file; empty: "allurl.ini" beside the host
    int settleMs = 200; // how long events may settle after the last one
};

// Loads the plug-in the way the client does and plays a scenario to it.
class DemoHost
{
public:
    DemoHost(const DemoHostOptions &options, QTextStream &out, QTextStream &err);
    ~DemoHost();

    // Loads, hands over the context and the receiver; false with a message on err.
    bool start();
    // Delivers the scenario's events in order (running the event loop for
    // the pauses), then lets the event loop settle.
    int run();

private:
    bool loadPlugin();
    bool buildContext();
    // The file services of a scenario that asks for them: the demo file
    // server, the address file pointing at it (the other addresses copied
    // from the file in use), the file the scenario sends and the folder it
    // receives into.
    bool startFileServer();
    void runEventLoop(int ms);

    DemoHostOptions m_options;
    QTextStream &m_out;
    QTextStream &m_err;
    Scenario m_scenario;
    QPluginLoader m_loader;
    PluginInterface *m_plugin = nullptr;
    QObject *m_endpoint = nullptr;
    std::unique_ptr<CommonData> m_context;
    std::unique_ptr<LoginUserInfo> m_loginUser;
    std::unique_ptr<CServerSettings> m_serverSettings;
    std::unique_ptr<UserSettings> m_userSettings;
    std::unique_ptr<CPassportLoginServer> m_passport;
    std::unique_ptr<CLogWriter> m_logWriter;
    std::unique_ptr<CLogThread> m_logThread;
    // Declared before the receiver, whose observer uses it.
    std::unique_ptr<ConversationReport> m_report;
    std::unique_ptr<HostReceiver> m_receiver;
    std::unique_ptr<DemoFileServer> m_fileServer;
};

#endif
