/*
 * Starts the demo host as a child process and judges it by what it leaves behind: exit code,
 * output, errors, log, database files, received file and HTML page. The build must define
 * PARLIX_DEMO_HOST and PARLIX_SOURCE_DIR as quoted strings. Each test works in its own temporary
 * folder, so the tests can run in any order. playConversation() runs the default conversation and
 * accepts only success, while runHost() plays the sample scenario for a given account and hands
 * back the exit code for tests that expect failure. Files and databases are examined only after
 * the host has ended, when their contents no longer change.
 */
#include "tests/support/TestStore.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// Runs the demo host on its conversation, as the README tells a new user to,
// and on the sample scenario of the other events.
class TestDemoHost : public QObject
{
    Q_OBJECT
private slots:
    void sampleScenario();
    void sampleScenarioReachesManagers();
    void conversationTransfersFiles();
    void badScenarioFails();
    void databasesInAccountFolder();
    void damagedDatabaseStopsHost_data();
    void damagedDatabaseStopsHost();
    void readOnlyDatabaseStopsHost_data();
    void readOnlyDatabaseStopsHost();
    void pushedMessageStoredOnce();
    void unsafeAccountFails();
    void conversationShown();
    void conversationSynchronises();
    void historyPageShown();
    void testBedAbilities();
    void missingUrlsFileFails();
};

namespace {
// The scenario of events other than the conversation.
QStringList sample()
{
    // The macro is joined to the path by literal concatenation, so it works only if it expands to
    // a quoted string.
    return {QStringLiteral("--scenario"), QStringLiteral(PARLIX_SOURCE_DIR "/host/scenarios/sample.json")};
}
} // namespace

namespace {
// Plays the default conversation into the data folder; false (with the
// host's errors shown) when the host fails.
bool playConversation(const QString &data, QString *out)
{
    QProcess host;
    // Without --scenario and --account the host plays its default conversation; its databases then
    // lie in the folder "demo", where conversationSynchronises() opens them.
    host.start(QStringLiteral(PARLIX_DEMO_HOST), {QStringLiteral("--data"), data});
    // waitForFinished() also returns false if the program did not start or the minute ran out, so
    // the exit code is looked at only after a real end. The result is a bool because QVERIFY
    // returns without a value and cannot be used in a function that returns one; on failure out
    // stays unchanged.
    if (!host.waitForFinished(60000) || host.exitCode() != 0) {
        qWarning("%s", host.readAllStandardError().constData());
        return false;
    }
    *out = QString::fromUtf8(host.readAllStandardOutput());
    return true;
}
} // namespace

void TestDemoHost::sampleScenario()
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    QProcess host;
    // The account is given on the command line here, and the context line below must show that it
    // took effect.
    host.start(QStringLiteral(PARLIX_DEMO_HOST),
               QStringList{QStringLiteral("--data"), data, QStringLiteral("--account"), QStringLiteral("bob")} + sample());
    QVERIFY(host.waitForFinished(60000));
    const QString out = QString::fromUtf8(host.readAllStandardOutput());
    QVERIFY2(host.exitCode() == 0, host.readAllStandardError().constData());
    QVERIFY2(out.contains(QStringLiteral("load className=ParlixPlugin IID=com.tavrin.im.plugin/1.0")), qPrintable(out));
    QVERIFY(out.contains(QStringLiteral("plugin name=ParlixPlugin id={2172813C-E314-727B-CD3B-E3A469DA945C}")));
    QVERIFY(out.contains(QStringLiteral("context account=bob")));
    QVERIFY(out.contains(QStringLiteral("done events=")));
    // QFileInfo gives size 0 for a file that does not exist, so this one check covers both a
    // missing and an empty log.
    QVERIFY(QFileInfo(data + QStringLiteral("/logs/parlix.log")).size() > 0);
}

void TestDemoHost::sampleScenarioReachesManagers()
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    QProcess host;
    host.start(QStringLiteral(PARLIX_DEMO_HOST), QStringList{QStringLiteral("--data"), data} + sample());
    QVERIFY(host.waitForFinished(60000));
    QVERIFY2(host.exitCode() == 0, host.readAllStandardError().constData());
    const QString out = QString::fromUtf8(host.readAllStandardOutput());
    // Receiver id shared by the outgoing lines below; sent ones may be followed by an answer on a
    // line of its own.
    const QString fe98 = QStringLiteral("{FE9829B7-5267-D9AA-3917-514F39C709F0}");
    // Relays and the events the managers send, decoded.
    const QStringList lines = {
        "out  msgId=4153 to=" + fe98 + " posted payload=[FileTransferData{id=\"job-7\"}]",
        "out  msgId=4154 to=" + fe98 + " posted payload=[\"job-7\", 1024, 2048, false]",
        "out  msgId=4152 to=" + fe98 + " posted payload=[\"job-7\", 2]",
        "out  msgId=4830 to=" + fe98 + " posted payload=[\"bob_demo\", 42, 1]",
        "out  msgId=4295 to=" + fe98 + " sent payload=[true]",
        "     answer=[1]",
    };
    // Only presence is checked, not order. On failure the message holds the line looked for and
    // then the whole output, since the host cannot be asked again.
    for (const QString &line : lines)
        QVERIFY2(out.contains(line), qPrintable(line + QStringLiteral("\n---\n") + out));
    // The process has ended, so the log is complete and can be read in one go.
    QFile log(data + QStringLiteral("/logs/parlix.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    QVERIFY(text.contains(QStringLiteral("entry fun ChatDataMgr::receiveMessage(),size=1")));
    QVERIFY(text.contains(QStringLiteral("enter MUParlix::notifyMembersResultReceived-------roomJid:room1@c.im.example.invalid")));
    QVERIFY(text.contains(QStringLiteral("record address is 0,msgId=4248")));
    QVERIFY(!text.contains(QStringLiteral("hello"))); // message bodies are not logged
}

// The default scenario ends by sending one offline file and receiving one
// through the demo file server, with their progress and result events.
void TestDemoHost::conversationTransfersFiles()
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    QString out;
    QVERIFY(playConversation(data, &out));
    // Pattern for an outgoing line to one receiver; arg() puts in the message id, and the blank at
    // the end lets the rest of the line be appended directly.
    const QString fe98 = QStringLiteral("out  msgId=%1 to={FE9829B7-5267-D9AA-3917-514F39C709F0} ");
    // The port is left out of the comparison, so the server may listen on whichever one is free.
    QVERIFY2(out.contains(QStringLiteral("fileserver url=http://127.0.0.1:")), qPrintable(out));
    // Each step after the one before it; the two transfers run side by side.
    const QList<QStringList> chains = {
        {fe98.arg(4141) + R"(sent payload=["send-1", OfflineFileData{strId="send-1"}])", QStringLiteral("wait ms=2500"),
         fe98.arg(4154) + R"(posted payload=["send-1", )",
         fe98.arg(4297) + R"(posted payload=["send-1", true, false, "demo-request-1", "200"])",
         QStringLiteral("in   msgId=4292 sent\n     answer=[false]")},
        {QStringLiteral("wait ms=2500"), fe98.arg(4154) + R"(posted payload=["recv-1", 65536, 65536, false])",
         fe98.arg(4296) + R"(posted payload=["recv-1", true, "200", false])",
         QStringLiteral("in   msgId=4292 sent\n     answer=[false]")},
    };
    // Each chain is searched from the start of the output with its own position, so lines of the
    // two transfers may mix while the order inside each chain stays fixed. The progress line for
    // sending is matched without its byte counts; the one for receiving must reach 65536 of 65536,
    // the size the stored file is checked for below.
    for (const QStringList &chain : chains) {
        int at = 0;
        for (const QString &line : chain) {
            const int found = out.indexOf(line, at);
            QVERIFY2(found >= 0, qPrintable(line + QStringLiteral("\n---\n") + out));
            // Continues behind the whole match, so one stretch of output cannot satisfy two steps
            // of a chain.
            at = found + line.size();
        }
    }
    // Each result once.
    QCOMPARE(out.count(fe98.arg(4296)), 1);
    // Counting the id with its receiver, whatever the payload, also catches a second result that
    // carries different values.
    QCOMPARE(out.count(fe98.arg(4297)), 1);
    QFile received(data + QStringLiteral("/inbox/plan.pdf"));
    QVERIFY(received.open(QIODevice::ReadOnly));
    // QCOMPARE needs both sides to have the same type, and size() returns a qint64.
    QCOMPARE(received.size(), qint64(65536));
}

void TestDemoHost::badScenarioFails()
{
    QTemporaryDir dir;
    const QString scenario = dir.filePath(QStringLiteral("bad.json"));
    QFile file(scenario);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{ not json");
    // QFile buffers its writes, so the file must be closed before the host reads it.
    file.close();
    QProcess host;
    host.start(QStringLiteral(PARLIX_DEMO_HOST), {QStringLiteral("--data"), dir.filePath(QStringLiteral("d")),
                                                  QStringLiteral("--scenario"), scenario});
    QVERIFY(host.waitForFinished(60000));
    QCOMPARE(host.exitCode(), 1);
    // The prefix tells which stage failed: a bad scenario reports "scenario:", the databases
    // report "data:" and a missing address file reports "urls:". Exit code 1 alone would not
    // separate them.
    QVERIFY(QString::fromUtf8(host.readAllStandardError()).contains(QStringLiteral("scenario:")));
}

namespace {
// Runs the demo host with data folder and account; its exit code, output and errors.
int runHost(const QString &data, const QString &account, QString *out, QString *err)
{
    QProcess host;
    host.start(QStringLiteral(PARLIX_DEMO_HOST),
               QStringList{QStringLiteral("--data"), data, QStringLiteral("--account"), account} + sample());
    // -1 stands for a host that did not start or did not end in time. It differs from the 0 and 1
    // the callers compare with, and out and err are then left as they were.
    if (!host.waitForFinished(60000))
        return -1;
    *out = QString::fromUtf8(host.readAllStandardOutput());
    *err = QString::fromUtf8(host.readAllStandardError());
    return host.exitCode();
}
} // namespace

// The host opens the account's two database files before the first event.
void TestDemoHost::databasesInAccountFolder()
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    QString out;
    QString err;
    // runHost() plays the sample scenario, so the account folder has to come from the --account
    // value.
    QCOMPARE(runHost(data, QStringLiteral("bob"), &out, &err), 0);
    const QString folder = QDir(data).absoluteFilePath(QStringLiteral("bob"));
    QVERIFY2(out.indexOf(QStringLiteral("store folder=") + folder) < out.indexOf(QStringLiteral("in   msgId=")), qPrintable(out));
    // Qt prints a warning with this class name when a database connection is removed while still
    // in use, so its absence shows that the host gives up its connections in the right order.
    QVERIFY(!err.contains(QStringLiteral("QSqlDatabasePrivate")));
    {
        // The inner block matters: the QSqlDatabase object must be gone before removeDatabase() is
        // called below, or Qt warns that the connection is still in use. The connection has a name
        // so that it does not take the place of the default one.
        QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        file.setDatabaseName(folder + QStringLiteral("/localData.db"));
        QVERIFY(file.open());
        // The table counts are fixed numbers, so adding or dropping a table in either database
        // means changing them here.
        QCOMPARE(TestStore::schemaNames(file, QStringLiteral("table")).size(), 45);
        // The same connection is used for the second file; a new database name has no effect on a
        // connection that is already open, so it is closed first.
        file.close();
        file.setDatabaseName(folder + QStringLiteral("/agentData.db"));
        QVERIFY(file.open());
        QCOMPARE(TestStore::schemaNames(file, QStringLiteral("table")).size(), 7);
        file.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
}

// Each row pairs a database file with the operation that must appear in the error text. The values
// are plain literals, which QtTest turns into QString for these columns.
void TestDemoHost::damagedDatabaseStopsHost_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("operation");
    QTest::newRow("localData.db") << "localData.db" << "openLocalDatabase";
    QTest::newRow("agentData.db") << "agentData.db" << "openAgentDatabase";
}

// A damaged file is not opened: the host names it and stops before the first
// event; the file stays as it was.
void TestDemoHost::damagedDatabaseStopsHost()
{
    QFETCH(QString, file);
    QFETCH(QString, operation);
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    const QString path = QDir(data).absoluteFilePath(QStringLiteral("carol/") + file);
    // The host has not run yet and QFile does not create folders, so the account folder must be
    // made first.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    // 17 bytes repeated 300 times give 5100 bytes without the SQLite file header. An empty file
    // would not do, because SQLite accepts one as a new database.
    const QByteArray junk = QByteArray("no database here\n").repeated(300);
    {
        // The block closes the file, so all bytes are on disk before the host looks at it.
        QFile damaged(path);
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        QCOMPARE(damaged.write(junk), qint64(junk.size()));
    }
    QString out;
    QString err;
    QCOMPARE(runHost(data, QStringLiteral("carol"), &out, &err), 1);
    // The Chinese part says that the database file is damaged and was not opened. The text after
    // the last colon is the database's own error and is not compared.
    QVERIFY2(err.contains(QStringLiteral("data: DBManager::") + operation
                          + QStringLiteral("(),ERROR:数据库文件已损坏,未打开.file=") + path + QStringLiteral("，数据库错误:")),
             qPrintable(err));
    // With agentData.db damaged, localData.db has no fault, yet the store line must still be
    // missing: the store counts as open only with both files.
    QVERIFY2(!out.contains(QStringLiteral("store folder=")), qPrintable(out));
    QVERIFY(!out.contains(QStringLiteral("in   msgId=")));
    QFile kept(path);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // Comparing all bytes shows that the host neither repaired, emptied nor replaced the file.
    QCOMPARE(kept.readAll(), junk);
}

// The folder column chooses whether the file itself or its folder loses write permission. In the
// last row localData.db stays writable, but SQLite must create its journal beside it, so the store
// is still not usable for writing.
void TestDemoHost::readOnlyDatabaseStopsHost_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("folder");
    QTest::newRow("localData.db read-only") << "localData.db" << "openLocalDatabase" << false;
    QTest::newRow("agentData.db read-only") << "agentData.db" << "openAgentDatabase" << false;
    QTest::newRow("account folder read-only") << "localData.db" << "openLocalDatabase" << true;
}

// A store that cannot be written is not opened: the host names the file
// and stops before the first event.
void TestDemoHost::readOnlyDatabaseStopsHost()
{
    QFETCH(QString, file);
    QFETCH(QString, operation);
    QFETCH(bool, folder);
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    QString out;
    QString err;
    // The first run creates intact databases, so the failure of the second one can only come from
    // the changed permissions.
    QCOMPARE(runHost(data, QStringLiteral("dave"), &out, &err), 0);
    const QString path = QDir(data).absoluteFilePath(QStringLiteral("dave/") + file);
    const QString target = folder ? QFileInfo(path).path() : path;
    const QFile::Permissions before = QFile::permissions(target);
    // A folder keeps its execute permission, without which the files inside could not be reached
    // and the test would show a different failure.
    QVERIFY(QFile::setPermissions(target, folder ? (QFile::ReadOwner | QFile::ExeOwner) : QFile::ReadOwner));
    const int status = runHost(data, QStringLiteral("dave"), &out, &err);
    // Permissions are restored before the results are compared, because a failed comparison leaves
    // the function at once and the temporary folder could then not be emptied.
    QVERIFY(QFile::setPermissions(target, before));
    QCOMPARE(status, 1);
    // The text says that the database file is not writable and was not opened. In the folder row
    // it still names the file, not the folder.
    QVERIFY2(err.contains(QStringLiteral("data: DBManager::") + operation
                          + QStringLiteral("(),ERROR:数据库文件不可写,未打开.file=") + path + QStringLiteral("，数据库错误:")),
             qPrintable(err));
    // out was replaced by the second run, so the events of the successful first run do not count
    // here.
    QVERIFY2(!out.contains(QStringLiteral("in   msgId=")), qPrintable(out));
}

// The sample pushes one message twice: it is stored once and handed on each time.
void TestDemoHost::pushedMessageStoredOnce()
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    QString out;
    QString err;
    QCOMPARE(runHost(data, QStringLiteral("demo"), &out, &err), 0);
    const QString handedOn = QStringLiteral("out  msgId=4248 to={FE9829B7-5267-D9AA-3917-514F39C709F0} sent "
                                            "payload=[MessageData{msgId=\"m-1001\"}]");
    // Two pushes must give two hand-ons and two answered 4161 messages, although the table below
    // holds a single row. A duplicate is therefore dropped at storage, not on the way to the
    // receiver.
    QCOMPARE(out.count(handedOn), 2);
    QCOMPARE(out.count(QStringLiteral("out  msgId=4161 to={5EE3221F-AC38-4b54-9DDF-83773A91981B} sent payload=[] answered")), 2);
    {
        QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rows"));
        file.setDatabaseName(QDir(data).absoluteFilePath(QStringLiteral("demo/localData.db")));
        QVERIFY(file.open());
        QSqlQuery query(file);
        // The column order must match the list of expected values, which is compared by position.
        QVERIFY(query.exec(QStringLiteral("SELECT jid, unique_jid, message_flag, senderJid, sequenceId, time, ztime, "
                                          "message_type, readed FROM msgrecord WHERE messageid='m-1001'")));
        QVERIFY(query.next());
        // Values are compared as text, so the column types do not matter. unique_jid is the two
        // addresses joined without a separator, and time is ztime without its milliseconds.
        const QStringList expected = {"demo@im.example.invalid", "demo@im.example.invalidbob@im.example.invalid", "F",
                                      "bob@im.example.invalid", "17", "2024-05-06 07:08:09",
                                      "2024-05-06 07:08:09.123", "0", "0"};
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(query.value(i).toString(), expected.at(i));
        // No second row may exist for this message id; the count after it shows that the table
        // holds no other message either.
        QVERIFY(!query.next());
        QCOMPARE(TestStore::scalar(file, QStringLiteral("SELECT COUNT(*) FROM msgrecord")).toInt(), 1);
        file.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("rows"));
}

void TestDemoHost::unsafeAccountFails()
{
    QTemporaryDir dir;
    QString out;
    QString err;
    // Joined to the data folder, "../evil" would name a folder beside it, directly in the
    // temporary folder. The host must refuse the account, and the last check makes sure that no
    // such folder was created.
    QCOMPARE(runHost(dir.filePath(QStringLiteral("data")), QStringLiteral("../evil"), &out, &err), 1);
    QVERIFY(err.contains(QStringLiteral("cannot open the databases")));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("evil"))));
}

// The README's main command: the conversation's messages with their
// summaries, stored rows and events, and the page of the handed-on HTML.
void TestDemoHost::conversationShown()
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    QString out;
    // One run serves all checks below: the order of shown messages, the stored rows and the
    // written page.
    QVERIFY(playConversation(data, &out));

    const QStringList shown = {
        "shown msgId=c-text summary=\"Hello Demo! The plan is at https://www.example.invalid/plan <b>typed tags</b> stay text\"",
        "shown msgId=c-rich summary=\"Rich text in red, bold\"",
        "shown msgId=c-picture summary=\"[pic]\"",
        "shown msgId=c-text-pictures summary=\"Before between after\"",
        "shown msgId=c-auto-reply summary=\"I am away until Monday.\"",
        "shown msgId=c-file summary=\"[shareFile]\"",
        "shown msgId=c-location summary=\"[personlocation]\"",
        "shown msgId=c-desktop-html summary=\"From the desktop client, bold\"",
        "shown msgId=c-team summary=\"Carol：Stand-up in five minutes.\"",
        "shown msgId=c-project-1 summary=\"Carol：First message of a room not known yet.\"",
        "shown msgId=c-project-2 summary=\"Dave：Second one: shown after the first.\"",
        "shown msgId=c-sync-26 summary=\"Are you still there?\"",
    };
    // Position of the last line found; it only moves forward, so the list above is also the order
    // in which the messages must be shown.
    int at = 0;
    for (const QString &line : shown) {
        // The search begins at the start of the previous match. As no two lines are alike, a hit
        // must lie further on, and the -1 for a missing line fails the same check.
        const int next = out.indexOf(line, at);
        QVERIFY2(next > at, qPrintable(line + QStringLiteral("\n---\n") + out));
        at = next;
    }
    // The unknown room is asked for once; its messages wait until it is known.
    QCOMPARE(out.count(QStringLiteral("out  msgId=4438 to={5EE3221F-AC38-4b54-9DDF-83773A91981B} sent "
                                      "payload=[\"project@c.im.example.invalid\"]")),
             1);
    // The first project message may be shown only after the last incoming 4415, so both messages
    // of that room are held back until then.
    QVERIFY(out.indexOf(QStringLiteral("shown msgId=c-project-1")) > out.lastIndexOf(QStringLiteral("in   msgId=4415")));
    // The rows from bob carry flag F and name him as sender; those whose summary starts with a
    // sender's name carry G.
    for (const char *id : {"c-text", "c-rich", "c-picture", "c-text-pictures", "c-auto-reply"})
        QVERIFY2(out.contains(QStringLiteral("row  msgId=%1 flag=F type=0 senderJid=bob@im.example.invalid").arg(id)),
                 id);
    // The id is passed as the failure text, as otherwise a failed loop would not tell which
    // message it was.
    for (const char *id : {"c-team", "c-project-1", "c-project-2"})
        QVERIFY2(out.contains(QStringLiteral("row  msgId=%1 flag=G type=0").arg(id)), id);
    QVERIFY(out.contains(QStringLiteral("pictures=\"wide.png,tall.png\"")));

    const QString pagePath = QDir(data).absoluteFilePath(QStringLiteral("conversation.html"));
    // The 12 messages on the page are the 12 entries in the list of shown lines, so adding a
    // message to the conversation changes both.
    QVERIFY(out.contains(QStringLiteral("page file=") + pagePath + QStringLiteral(" messages=12")));
    QFile page(pagePath);
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    QVERIFY(html.startsWith(QStringLiteral("<!DOCTYPE html>")));
    QVERIFY(html.contains(QStringLiteral("function resizeImg(img)")));
    QVERIFY(html.contains(QStringLiteral("function replaceErrImg(img)")));
    // Tags typed as plain text must arrive escaped, while the bold markup of the desktop message
    // is expected as real markup further down.
    QVERIFY(html.contains(QStringLiteral("<p><span>&lt;b&gt;typed tags&lt;/b&gt; stay text</span></p>")));
    QVERIFY(html.contains(QStringLiteral("color:#c0392b; font-weight:600;\">Rich text in red, bold</span>")));
    QVERIFY(html.contains(QStringLiteral("name=\"sunset.jpg\"")));
    // The page must keep the order in which the two waiting messages were shown.
    QVERIFY(html.indexOf(QStringLiteral("First message of a room")) < html.indexOf(QStringLiteral("Second one")));
    QVERIFY(!html.contains(QStringLiteral("<b>typed")));
    // Kinds drawn from their members show them as text; no peer markup.
    QVERIFY(html.contains(QStringLiteral("[type 17] · file: minutes &lt;img src=x onerror=alert(1)&gt;.pdf · size: 1536")));
    QVERIFY(html.contains(QStringLiteral("[type 2] · address: Xuanwu Lake, Nanjing · latitude: 32.100000")));
    QVERIFY(html.contains(QStringLiteral("<span style=\"color:#2e86c1\">From the desktop client, <b>bold</b></span>")));
    // The file name above contains an image tag, so its escaped form must be present and the raw
    // form absent. A hit for "id": would mean that a message's JSON had been put on the page
    // instead of its values.
    QVERIFY(!html.contains(QStringLiteral("<img src=x")));
    QVERIFY(!html.contains(QStringLiteral("alert(2)")));
    QVERIFY(!html.contains(QStringLiteral("\"id\":")));
    QVERIFY(html.contains(QStringLiteral("document.addEventListener('error'")));
}

// The session list after the connection comes up: the recent contacts,
// the room asked for, the unread message fetched and the store reconciled.
void TestDemoHost::conversationSynchronises()
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    QString out;
    QVERIFY(playConversation(data, &out));
    // The number in brackets is the count of entries that follow. The 4529 line asks for the
    // single number 26, and the 4248 line hands on the message c-sync-26 that answers to it.
    const QStringList lines = {
        R"(out  msgId=4599 to={FE9829B7-5267-D9AA-3917-514F39C709F0} posted payload=[LatestList[3]["bob@im.example.invalid","carol@im.example.invalid","roomops@c.im.example.invalid"]])",
        R"(out  msgId=4611 to={5EE3221F-AC38-4b54-9DDF-83773A91981B} sent payload=[["roomops"]])",
        R"(out  msgId=4529 to={5EE3221F-AC38-4b54-9DDF-83773A91981B} posted payload=["bob_demo", RangeList[1]["26"], "ChatDataMgr"])",
        R"(out  msgId=4248 to={FE9829B7-5267-D9AA-3917-514F39C709F0} sent payload=[MessageData{msgId="c-sync-26"}])",
    };
    for (const QString &line : lines)
        QVERIFY2(out.contains(line), qPrintable(line + QStringLiteral("\n---\n") + out));
    {
        // Opened after the host has ended, so these are the final rows. The first query joins type
        // and content into one value, so one comparison shows that the recalled message changed
        // both.
        QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("synced"));
        file.setDatabaseName(QDir(data).absoluteFilePath(QStringLiteral("demo/localData.db")));
        QVERIFY(file.open());
        // Recalled on the server: the stored rich text became its notice.
        QCOMPARE(TestStore::scalar(file, QStringLiteral("SELECT message_type || ' ' || content FROM msgrecord "
                                                        "WHERE messageid = 'c-rich'"))
                     .toString(),
                 QStringLiteral("41 \"Bob\"recallOneMsg"));
        // SQLite promises no order for group_concat, so the inner query sorts the sessions first.
        // The unread query below needs no sorting, as a single session is expected.
        QCOMPARE(TestStore::scalar(file, QStringLiteral("SELECT group_concat(sessionId) FROM (SELECT sessionId FROM "
                                                        "message_session ORDER BY sessionId)"))
                     .toString(),
                 QStringLiteral("bob_demo,carol_demo,roomops"));
        QCOMPARE(TestStore::scalar(file, QStringLiteral("SELECT group_concat(sessionId) FROM message_unread_session"))
                     .toString(),
                 QStringLiteral("bob_demo"));
        // The address is bound to the placeholder and not written into the statement. The expected
        // text starts with the sender's name, as in the summaries of room messages.
        QCOMPARE(TestStore::scalar(file, QStringLiteral("SELECT lastcontent FROM latestfriendnew WHERE jid = ?"),
                                   {QStringLiteral("roomops@c.im.example.invalid")})
                     .toString(),
                 QStringLiteral("Erin：Release at noon."));
        file.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("synced"));
}

namespace {
// The file is closed when the function returns, so a host started afterwards finds the complete
// contents.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}
} // namespace

// Pauses, the server-address file, the user's folders under the data folder,
// the passport values and the display fields of a handed-on message.
void TestDemoHost::testBedAbilities()
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    const QString urls = dir.filePath(QStringLiteral("urls.ini"));
    const QString scenario = dir.filePath(QStringLiteral("bed.json"));
    // The scenario sends no file, so nothing has to listen at this address; the test only needs a
    // settings file that can be read.
    writeFile(urls, "[ImFile]\nuploadFileUrl=http://127.0.0.1:9/upload\n");
    // The account is set in the scenario and not on the command line, so the settings folder
    // ending in "bob" shows that it was taken from there. The raw string keeps both backslashes of
    // the body and JSON reads them as one.
    writeFile(scenario, R"({
  "account": "bob",
  "passport": { "authId": "auth-1", "tgc": "tgc-1", "idsR": "ids-1" },
  "answers": { "4161": [ { "bool": true } ] },
  "events": [
    { "waitMs": 30 },
    { "msgId": 4248, "fields": [ { "MessageData": { "msgId": "m-7", "fromJid": "ann@im.example.invalid",
      "toJid": "bob@im.example.invalid", "peerJid": "ann@im.example.invalid", "chatKind": 2, "bodyKind": 1,
      "sessionId": "ann_bob", "sequenceId": "3", "body": "hi\\there" } } ] },
    { "waitMs": 0 }
  ]
})");
    QProcess host;
    host.start(QStringLiteral(PARLIX_DEMO_HOST), {QStringLiteral("--data"), data, QStringLiteral("--scenario"), scenario,
                                                  QStringLiteral("--urls"), urls});
    QVERIFY(host.waitForFinished(60000));
    const QString out = QString::fromUtf8(host.readAllStandardOutput());
    QVERIFY2(host.exitCode() == 0, host.readAllStandardError().constData());
    // The host prints the single backslash of the body doubled again, which makes four in a C++
    // literal. Only the message counts as an event, so two pauses and one message give events=1;
    // even a pause of 0 is reported.
    const QStringList lines = {
        QStringLiteral("urls file=") + QFileInfo(urls).absoluteFilePath(),
        QStringLiteral("settings folder=") + QDir(data).absoluteFilePath(QStringLiteral("bob")),
        QStringLiteral("wait ms=30"),
        QStringLiteral("wait ms=0"),
        QStringLiteral("     message msgId=\"m-7\" type=0 body=\"<p><span>hi\\\\there</span></p>\\n\""),
        QStringLiteral("summary=\"hi\\\\there\""),
        QStringLiteral("done events=1 "),
    };
    for (const QString &line : lines)
        QVERIFY2(out.contains(line), qPrintable(line + QStringLiteral("\n---\n") + out));
    // The pause stands first in the scenario and must be carried out before the message is
    // delivered.
    QVERIFY(out.indexOf(QStringLiteral("wait ms=30")) < out.indexOf(QStringLiteral("in   msgId=4248")));
    QVERIFY(!out.contains(QStringLiteral("auth-1"))); // the passport values are not shown
}

void TestDemoHost::missingUrlsFileFails()
{
    QTemporaryDir dir;
    QProcess host;
    host.start(QStringLiteral(PARLIX_DEMO_HOST), {QStringLiteral("--data"), dir.filePath(QStringLiteral("d")),
                                                  QStringLiteral("--urls"), dir.filePath(QStringLiteral("none.ini"))});
    QVERIFY(host.waitForFinished(60000));
    // A named file that is missing must stop the host, not make it go on with other addresses.
    // none.ini is never created, so the path is sure to be absent.
    QCOMPARE(host.exitCode(), 1);
    QVERIFY(QString::fromUtf8(host.readAllStandardError()).contains(QStringLiteral("urls: no file")));
}

// The main command also plays a roamed history page: the rows handed back
// to the view, each stored once, the screen notice only noted as deleted.
void TestDemoHost::historyPageShown()
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    QString out;
    QVERIFY(playConversation(data, &out));

    // The lines run from the page request through the rows handed back to the state of the
    // database. RowList[4] counts h-11, h-12, h-13 and c-text; h-14 is not among them and must be
    // reported as not stored.
    const QStringList lines = {
        "in   msgId=4530 posted",
        "out  msgId=4531 to={FE9829B7-5267-D9AA-3917-514F39C709F0} sent payload=[true, \"bob_demo\", \"HistoryView\", RowList[4]",
        "history msgId=h-11 sequenceId=11 type=0 sender=\"Bob\" readed=0 content=\"<p><span>Did you see the roadmap?</span></p>\\n\"",
        "history msgId=h-12 sequenceId=12 type=0",
        "history msgId=h-13 sequenceId=13 type=2",
        "history msgId=c-text sequenceId=21 type=0",
        "row  msgId=h-11 flag=F type=0 senderJid=bob@im.example.invalid sequenceId=11",
        "row  msgId=h-13 flag=F type=2",
        "row  msgId=h-14 not stored",
        "row  msgId=c-text flag=F type=0",
    };
    int at = 0;
    for (const QString &line : lines) {
        const int next = out.indexOf(line, at);
        // A missing line gives -1, which is below any position reached so far, so this check
        // covers both absence and wrong order.
        QVERIFY2(next >= at, qPrintable(line + QStringLiteral("\n---\n") + out));
        at = next;
    }
    // The own mobile text is escaped; the pushed message roamed again stays one row.
    QVERIFY(out.contains(QStringLiteral("Yes: &lt;looks&gt; good &amp; ready")));
    QVERIFY(!out.contains(QStringLiteral("copies=")));
}

// The host runs in its own process and waitForFinished() blocks without an event loop, so the test
// program itself needs no GUI.
QTEST_GUILESS_MAIN(TestDemoHost)
#include "tst_demohost.moc"
