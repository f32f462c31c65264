/*
 * Loads a plug-in, builds the context objects it works with, and plays a scenario to it, printing
 * each step. start() has to return true before run() is called, because run() uses the endpoint,
 * report, receiver and log writer that buildContext() creates. Events go in through m_endpoint,
 * and what the plug-in sends comes back through HostReceiver. Its observer feeds the same
 * ConversationReport that run() feeds with the delivered events, so the page written at the end
 * shows both directions.
 */
#include "host/DemoHost.h"

#include "bridge/BaseEvent.h"
#include "bridge/EventCatalogue.h"
#include "bridge/PluginInterface.h"
#include "common/CPassportLoginServer.h"
#include "common/CServerSettings.h"
#include "common/CommonData.h"
#include "common/LoginUserInfo.h"
#include "common/UrlTable.h"
#include "common/UserSettings.h"
#include "core/CLogThread.h"
#include "core/CLogWriter.h"
#include "host/ConversationReport.h"
#include "host/DemoFileServer.h"
#include "host/HostReceiver.h"
#include "host/PayloadCodec.h"
#include "platform/PlatformPaths.h"
#include "platform/PlatformSettings.h"
#include "store/DBManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QJsonValue>
#include <QTimer>

namespace {
const QString kDefaultAccount = QStringLiteral("demo");
// The .invalid top-level domain is reserved, so this default can never name a real host.
const QString kDefaultDomain = QStringLiteral("im.example.invalid");
const QString kHostId = QStringLiteral("{00000000-0000-0000-0000-00000000D0E0}");
const QString kConversationPage = QStringLiteral("conversation.html");
const QString kDocumentsFolder = QStringLiteral("Documents");
const QString kRegistryFile = QStringLiteral("IM.ini");
// Field texts of a scenario may name files in the data folder by this.
const QString kDataFolderMark = QStringLiteral("${data}");
const QString kFileServerUrls = QStringLiteral("fileserver-allurl.ini");
const QString kOutboxFile = QStringLiteral("outbox/report.txt");
const QString kInboxFolder = QStringLiteral("inbox");

// The value with every data-folder mark in its texts replaced by folder.
QJsonValue withDataFolder(const QJsonValue &value, const QString &folder)
{
    // With the folder /tmp/d, the text "${data}/outbox/report.txt" becomes
    // "/tmp/d/outbox/report.txt".
    if (value.isString())
        return value.toString().replace(kDataFolderMark, folder);
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue &item : value.toArray())
            array.append(withDataFolder(item, folder));
        return array;
    }
    if (value.isObject()) {
        // Works on a copy, so the caller's value stays as it was. Only the values are rewritten;
        // the keys, which name types and members, are left alone.
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            it.value() = withDataFolder(it.value(), folder);
        return object;
    }
    // Numbers, booleans and null hold no text and pass through unchanged.
    return value;
}
} // namespace

// The streams are kept by reference and must outlive the host. The options are copied, because
// start() fills in an empty account and domain.
DemoHost::DemoHost(const DemoHostOptions &options, QTextStream &out, QTextStream &err)
    : m_options(options)
    , m_out(out)
    , m_err(err)
{
}

// Also runs after a start() that failed halfway, so each step first tests that its object exists.
// Destroying m_loader does not unload the library, which is why the plug-in can outlive the
// context. The log thread has to end here, before the members are destroyed, since it works with
// the writer that m_logWriter owns.
DemoHost::~DemoHost()
{
    // The plug-in keeps the context pointer; take it back before it goes.
    if (m_plugin) {
        DBManager::closeLocalDatabase();
        DBManager::closeAgentDatabase();
        m_plugin->setCommonData(nullptr);
    }
    if (m_context)
        m_context->setPassportLoginServer(nullptr);
    if (m_logThread) {
        m_logThread->stop();
        m_logThread->wait();
    }
}

// The account and the domain are each settled in the same order: the option first, then the
// scenario's value, then the default. With no option and a scenario that names "anna", the account
// is "anna"; if the scenario names none either, it is "demo".
bool DemoHost::start()
{
    if (!m_scenario.load(m_options.scenarioPath)) {
        m_err << "scenario: " << m_scenario.lastError() << Qt::endl;
        return false;
    }
    if (m_options.account.isEmpty())
        m_options.account = m_scenario.account().isEmpty() ? kDefaultAccount : m_scenario.account();
    if (m_options.domain.isEmpty())
        m_options.domain = m_scenario.domain().isEmpty() ? kDefaultDomain : m_scenario.domain();
    if (!m_options.urlsPath.isEmpty()) {
        if (!QFileInfo(m_options.urlsPath).isFile()) {
            m_err << "urls: no file " << m_options.urlsPath << Qt::endl;
            return false;
        }
        // The table is switched before the plug-in is loaded, and by absolute path, so a later
        // change of the working directory does not matter.
        UrlTable::instance()->reopen(QFileInfo(m_options.urlsPath).absoluteFilePath());
        m_out << "urls file=" << UrlTable::instance()->filePath() << Qt::endl;
    }
    // The order counts: buildContext() uses m_plugin without testing it, and the && keeps it from
    // running when loading failed.
    return loadPlugin() && buildContext();
}

bool DemoHost::loadPlugin()
{
    m_loader.setFileName(m_options.pluginPath);
    // Metadata is read from the file without loading the library, so a file that is no Qt plug-in
    // is turned down before any of its code runs.
    const QJsonObject meta = m_loader.metaData();
    if (meta.isEmpty()) {
        m_err << "plugin: no metadata in " << m_options.pluginPath << ": " << m_loader.errorString() << Qt::endl;
        return false;
    }
    m_out << "load className=" << meta.value(QStringLiteral("className")).toString()
          << " IID=" << meta.value(QStringLiteral("IID")).toString() << Qt::endl;
    QObject *instance = m_loader.instance();
    // instance() gives null when the library cannot be loaded, and qobject_cast passes null on.
    // The one test below therefore covers both a failed load and an object without the expected
    // interface.
    m_plugin = qobject_cast<PluginInterface *>(instance);
    if (!m_plugin) {
        m_err << "plugin: " << m_loader.errorString() << Qt::endl;
        return false;
    }
    m_out << "plugin name=" << m_plugin->pluginName() << " id=" << m_plugin->pluginId() << Qt::endl;
    return true;
}

// Creates the objects in the order they depend on each other: folders, context, log, settings,
// databases, file server, receiver. On false the objects made so far stay in their members and the
// destructor cleans them up.
bool DemoHost::buildContext()
{
    QDir data(m_options.dataDir);
    // Creates the data folder itself as well, when it is not there yet; the log file opened
    // further down lies in this subfolder.
    if (!data.mkpath(QStringLiteral("logs"))) {
        m_err << "data: cannot create " << data.absolutePath() << Qt::endl;
        return false;
    }
    // The client's own settings files stay in the data folder too: the
    // Documents folder (where "newIMInfo.ini" lives) and the registry stand-in.
    PlatformPaths::setDocumentsLocation(data.absoluteFilePath(kDocumentsFolder));
    PlatformSettings::setFilePath(data.absoluteFilePath(kRegistryFile));
    m_context = std::make_unique<CommonData>();
    m_loginUser = std::make_unique<LoginUserInfo>();
    m_loginUser->setUserId(m_options.account);
    m_loginUser->setDomain(m_options.domain);
    m_serverSettings = std::make_unique<CServerSettings>();
    m_logWriter = std::make_unique<CLogWriter>(data.filePath(QStringLiteral("logs/parlix.log")));
    m_logThread = std::make_unique<CLogThread>();
    m_logThread->setWriter(m_logWriter.get());
    m_logThread->start();
    m_context->setLoginUserInfo(m_loginUser.get());
    m_context->setServerSettings(m_serverSettings.get());
    m_context->setLogWriter(m_logWriter.get());
    m_context->setLogThread(m_logThread.get());
    // The user's folders (message files, media, head images, the settings
    // file) lie in the account's folder under the data folder; an account
    // that is no folder name gets none (and its databases are refused below).
    m_userSettings = std::make_unique<UserSettings>();
    if (DBManager::isValidAccountFolderName(m_options.account)) {
        m_userSettings->setMsgfilepath(data.absolutePath());
        m_userSettings->readUserSettings(m_options.account);
        m_userSettings->setTransfilepath(m_userSettings->getMsgFileFolder() + QStringLiteral("/fileRec"));
        m_context->setUserSettings(m_userSettings.get());
    }
    m_passport = std::make_unique<CPassportLoginServer>();
    m_passport->setAuthId(m_scenario.passportAuthId());
    m_passport->setTGC(m_scenario.passportTgc());
    m_passport->setIdsR(m_scenario.passportIdsR());
    m_context->setPassportLoginServer(m_passport.get());
    m_out << "context account=" << m_options.account << " domain=" << m_options.domain
          << " data=" << data.absolutePath() << Qt::endl;
    // For an account that is no folder name the settings object still exists, so this line can be
    // printed, but the context was not given it.
    m_out << "settings folder=" << m_userSettings->getMsgFileFolder() << Qt::endl;

    // The context is filled before the plug-in gets it, and the databases are opened only after
    // that.
    m_plugin->setCommonData(m_context.get());
    // The host opens the account's two database files; the context holds
    // them. A file found damaged, or one that cannot be written, is not
    // opened: the host prints the store's line naming it and stops.
    if (!DBManager::openLocalDatabase(m_options.account, data.absolutePath(), true)
        || !DBManager::openAgentDatabase(m_options.account, data.absolutePath())) {
        if (!DBManager::lastOpenError().isEmpty())
            m_err << "data: " << DBManager::lastOpenError() << Qt::endl;
        m_err << "data: cannot open the databases of account " << m_options.account << " in "
              << data.absolutePath() << Qt::endl;
        return false;
    }
    m_out << "store folder=" << data.absoluteFilePath(m_options.account) << Qt::endl;
    // Comes before the receiver is set and before the first event, so the address table already
    // points at the local server when the scenario starts.
    if (m_scenario.fileServer() && !startFileServer())
        return false;
    m_endpoint = m_plugin->eventEndpoint();
    m_receiver = std::make_unique<HostReceiver>(m_out, m_endpoint, m_plugin->pluginId());
    m_receiver->setAnswers(m_scenario.answers());
    m_report = std::make_unique<ConversationReport>(m_out, m_options.account + QLatin1Char('@') + m_options.domain);
    m_receiver->setObserver([this](const BaseEvent &event) { m_report->eventSent(event); });
    // Set last, so that the first event the plug-in sends meets a receiver that already has its
    // answers and its observer.
    m_plugin->setEventReceiver(m_receiver.get());
    return true;
}

bool DemoHost::startFileServer()
{
    const QDir data(m_options.dataDir);
    m_fileServer = std::make_unique<DemoFileServer>();
    const QString urls = data.absoluteFilePath(kFileServerUrls);
    // start() comes first because the port is known only once the server listens. The table's
    // current file serves as the base, so this has to happen before the reopen() below replaces
    // it.
    if (!m_fileServer->start() || !m_fileServer->writeUrlFile(urls, UrlTable::instance()->filePath())) {
        m_err << "fileserver: cannot start on 127.0.0.1 or write " << urls << Qt::endl;
        return false;
    }
    UrlTable::instance()->reopen(urls);
    const QString outbox = data.absoluteFilePath(kOutboxFile);
    QFile file(outbox);
    // The folders are made before the file is opened, and the chain stops at the first failure.
    // Opening for writing empties an older file, so each run sends the same 20000 bytes.
    if (!data.mkpath(QFileInfo(outbox).path()) || !data.mkpath(kInboxFolder) || !file.open(QIODevice::WriteOnly)
        || file.write(QByteArray(20000, 'r')) != 20000) {
        m_err << "fileserver: cannot write " << outbox << Qt::endl;
        return false;
    }
    m_out << "fileserver url=" << m_fileServer->baseUrl() << " urls=" << urls << Qt::endl;
    return true;
}

// Blocks the caller for about ms milliseconds while timers, sockets and posted events are still
// served. A plain sleep would stop the file server and the plug-in's own delayed work.
void DemoHost::runEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Plays the events strictly one after another on the calling thread. The result is 0 in every
// case; a page that cannot be written shows only as a message on m_err.
int DemoHost::run()
{
    int delivered = 0;
    for (const ScenarioEvent &event : m_scenario.events()) {
        // An entry with a waitMs of 0 or more is a pause and is not counted as delivered; a
        // negative value marks an event.
        if (event.waitMs >= 0) {
            m_out << "wait ms=" << event.waitMs << Qt::endl;
            runEventLoop(event.waitMs);
            continue;
        }
        ++delivered;
        m_out << "in   msgId=" << event.msgId << ' ' << (event.async ? "posted" : "sent") << Qt::endl;
        // Fields that do not follow the catalogue's layout of the id are
        // delivered all the same (a short payload reads as defaults).
        const EventCatalogue::Entry *entry = EventCatalogue::incoming(event.msgId);
        // Compares types only, so it does not matter that the data-folder marks are still in the
        // texts. For example, a QString and an int give "text int"; a catalogue layout of "text
        // int64" would print the note.
        const QString given = PayloadCodec::layoutOf(event.fields);
        if (entry && given != entry->layout)
            m_out << "     note fields=\"" << given << "\" catalogue=\"" << entry->layout << '"' << Qt::endl;
        // Allocated on the heap because a posted event passes to Qt, which deletes it after
        // delivery. The payload starts empty and is filled by encodeInto() below.
        auto *baseEvent = new BaseEvent(event.msgId, QByteArray(), event.receiverId,
                                        event.senderId.isEmpty() ? kHostId : event.senderId,
                                        QList<qint64>(), true, event.async);
        // Records of the fields become heap copies that the event owns.
        const QJsonArray fields =
            withDataFolder(event.fields, QDir(m_options.dataDir).absolutePath()).toArray();
        PayloadCodec::encodeInto(fields, *baseEvent, nullptr);
        if (event.async) {
            QCoreApplication::postEvent(m_endpoint, baseEvent);
            // Delivers the posted event at once, so it is handled before the next scenario entry.
            // Qt has deleted baseEvent when this returns, so it must not be touched afterwards.
            QCoreApplication::sendPostedEvents(m_endpoint);
        } else {
            // The plug-in writes its answer into the same event, over the request. This copy is
            // kept to tell the two apart: an unchanged payload counts as no answer.
            const QByteArray request = baseEvent->getPayload();
            QCoreApplication::sendEvent(m_endpoint, baseEvent);
            const QString answer = PayloadCodec::describeAnswer(*baseEvent);
            if (baseEvent->getPayload() != request && !answer.isEmpty())
                m_out << "     answer=" << answer << Qt::endl;
            // sendEvent() does not take ownership, so the event and the record copies it owns are
            // released here, after the answer has been read.
            delete baseEvent;
        }
        // Takes the scenario's entry and not baseEvent, which is gone by now on both paths.
        m_report->eventDelivered(event);
    }
    // Events the plug-in sends during this time still reach the report and the received count, so
    // the page and the totals come after it.
    runEventLoop(m_options.settleMs);
    m_logWriter->flush();
    const QString page = QDir(m_options.dataDir).absoluteFilePath(kConversationPage);
    if (m_report->writePage(page, m_options.account))
        m_out << "page file=" << page << " messages=" << m_report->shownCount() << Qt::endl;
    else
        m_err << "page: cannot write " << page << Qt::endl;
    m_out << "done events=" << delivered << " received=" << m_receiver->receivedCount() << Qt::endl;
    m_out.flush();
    return 0;
}
