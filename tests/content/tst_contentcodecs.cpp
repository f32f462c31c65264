/*
 * Tests how content records are read from and written to JSON. One table, kinds(), holds a full
 * body, its expected dump and a wrongly typed body for each JSON record, and the data functions
 * multiply it into rows. Type-erased Reader and Rewriter functions let a single slot run any
 * record type, and dump() flattens a record to text so that results compare as strings. The two
 * plain-text kinds and the log output have slots of their own. The log check needs the TestContext
 * that initTestCase() sets up.
 */
#include "content/CardcaseContent.h"
#include "content/CloudFileContent.h"
#include "content/IdDescContent.h"
#include "content/IdNameContent.h"
#include "content/JsonKindContent.h"
#include "content/JsonKindContent2.h"
#include "content/LocationContent.h"
#include "content/OfflineFileContent.h"
#include "content/OfflineFileNoticeContent.h"
#include "content/PictureContent.h"
#include "content/RichTextData.h"
#include "content/RichTextImageContent.h"
#include "content/ServiceVcardContent.h"
#include "content/ShareFileContent.h"
#include "content/VideoContent.h"
#include "content/VoiceAudioContent.h"
#include "core/ApplyContent.h"
#include "core/ChatRecordContent.h"
#include "core/JoinValidationContent.h"
#include "core/LinkContent.h"
#include "core/VideoConferenceContent.h"
#include "core/VoteContent.h"
#include "tests/support/TestContext.h"

#include <QtTest>

#include <functional>
#include <memory>

// Every content record: which key lands in which member, what a failed read
// leaves, and the compact written form.
class ContentCodecsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void decodes_data();
    void decodes();
    void failedReadKeepsRecord_data();
    void failedReadKeepsRecord();
    void nullBodyGivesDefaults_data();
    void nullBodyGivesDefaults();
    void roundTrip_data();
    void roundTrip();
    void writtenForm_data();
    void writtenForm();
    void plainTextKinds();
    void malformedBodyIsLogged();

private:
    // Declared before m_context and so destroyed after it, because the log file lies in this
    // directory.
    QTemporaryDir m_dir;
    std::unique_ptr<TestContext> m_context;
};

// Lets the enum be the type of a test data column; the two function types below need the same.
Q_DECLARE_METATYPE(ContentReadStatus)

namespace {
// Member dumps in declaration order, joined by "|".
QString str(const QString &value) { return value; }
QString str(qint64 value) { return QString::number(value); }
QString str(int value) { return QString::number(value); }
// 17 significant digits are enough to tell any two doubles apart, so a lost bit shows up in the
// dump.
QString str(double value) { return QString::number(value, 'g', 17); }
QString str(bool value) { return value ? QStringLiteral("T") : QStringLiteral("F"); }
// A plain overload beats the QList template below, so string lists are joined directly and never
// reach dump().
QString str(const QStringList &value) { return "[" + value.join(';') + "]"; }
// Declared ahead of the list template, whose call dump(item) finds by ordinary lookup only what
// comes before it.
QString dump(const PictureContent &c);
QString dump(const SubMessageData &c);
QString dump(const JoinValidationMember &c);
// Lists of records: each item is dumped and the parts are joined by ";" in brackets, so an empty
// list gives "[]" and differs from an empty text.
template <class T>
QString str(const QList<T> &list)
{
    QStringList parts;
    for (const T &item : list)
        parts << dump(item);
    return "[" + parts.join(';') + "]";
}
// Expands to one str() call per member, in argument order. The overloads above choose the format,
// and an empty text still takes a place between two bars: id "x" with no name gives "x|".
template <class... Members>
QString join(const Members &...members)
{
    return QStringList {str(members)...}.join('|');
}

QString dump(const LocationContent &c) { return join(c.latitude, c.longitude, c.address); }
QString dump(const VideoContent &c)
{
    return join(c.id, c.name, c.size, c.duration, c.rotation, c.picId, c.picName, c.picSize);
}
QString dump(const VoiceAudioContent &c) { return join(c.id, c.name, c.size, c.duration); }
QString dump(const FileContent &c) { return join(c.id, c.name, c.size); }
QString dump(const OfflineFileNoticeContent &c) { return join(c.fileId, c.name, c.size); }
QString dump(const CardcaseContent &c) { return join(c.fileId, c.systemAvatar, c.userId, c.name, c.ec); }
QString dump(const ServiceVcardContent &c) { return join(c.fileId, c.serviceCode, c.title); }
QString dump(const IdNameContent &c) { return join(c.id, c.name); }
QString dump(const IdDescContent &c) { return join(c.id, c.desc); }
QString dump(const VoteContent &c) { return join(c.uid, c.n, c.t, c.vid, c.sm); }
QString dump(const LinkContent &c) { return join(c.title, c.image, c.link); }
QString dump(const VideoConferenceContent &c) { return join(c.rId, c.rN, c.s, c.r); }
QString dump(const ApplyContent &c) { return join(c.reqid, c.p, c.uid, c.n, c.cpn, c.rs, c.number); }
QString dump(const RichTextData &c)
{
    return join(c.text, c.fontFamily, c.fontSize, c.color, c.bold, c.italic, c.underline);
}
// Also used for the items of a picture list, where the bars stay: one picture reads
// "a.png|F1|3|1|2" inside the brackets.
QString dump(const PictureContent &c) { return join(c.id, c.fileId, c.size, c.width, c.height); }
QString dump(const RichTextImageContent &c) { return dump(c.style) + "|" + str(c.pictures); }
// Commas replace the bars, so the members of a sub-message cannot be mistaken for those of the
// record around it. An empty preview leaves a trailing comma, as in
// "bob@im,Bob,1,1700000000123,hi,".
QString dump(const SubMessageData &c) { return join(c.ctr, c.ctrNn, c.subtp, c.ct, c.bd, c.preview).replace('|', ','); }
QString dump(const ChatRecordContent &c) { return join(c.title, c.subMessages, c.pictureIds); }
QString dump(const JoinValidationMember &c) { return join(c.id, c.n).replace('|', ','); }
QString dump(const JoinValidationContent &c)
{
    return join(c.s, c.sid, c.rs, c.rn, c.rid, c.info, c.us, c.usNames, c.st, c.hsy, c.usIds);
}

} // namespace

// What one fromJson() call left behind: its return value, the status it reported and the dump of
// the record afterwards.
struct Outcome {
    bool result = false;
    ContentReadStatus status = ContentReadStatus::Parsed;
    QString dump;
};

// Reads the bodies one after another into one record.
using Reader = std::function<QList<Outcome>(const QStringList &bodies)>;
// Reads one body into a fresh record and writes it again.
using Rewriter = std::function<QString(const QString &body)>;
Q_DECLARE_METATYPE(Reader)
Q_DECLARE_METATYPE(Rewriter)

namespace {

// The record lives across the whole list of bodies, so each outcome shows what a body did to the
// state left by the ones before it. failedReadKeepsRecord() depends on this; a record per body
// would make its comparison meaningless.
template <class Record>
Reader reader()
{
    return [](const QStringList &bodies) {
        Record record;
        QList<Outcome> outcomes;
        for (const QString &body : bodies) {
            Outcome outcome;
            // Replaces the default Parsed, so that a Parsed outcome has to come from fromJson()
            // itself.
            outcome.status = ContentReadStatus(-1);
            outcome.result = record.fromJson(body, &outcome.status);
            outcome.dump = dump(record);
            outcomes << outcome;
        }
        return outcomes;
    };
}

// Reads without a status argument, which also covers the short form of the call. A refused body
// yields a text that equals no JSON body, so roundTrip() reports it as a mismatch.
template <class Record>
Rewriter rewriter()
{
    return [](const QString &body) {
        Record record;
        if (!record.fromJson(body))
            return QStringLiteral("(not read)");
        return record.toJson();
    };
}

// One full body of each kind, keys in written order.
struct Kind {
    // Serves as the row name in the data functions and as the key for fullBodyOf().
    const char *name;
    Reader read;
    Rewriter rewrite;   // empty for the kinds without a written form
    // Must be compact and have its keys in sorted order, because roundTrip() compares it character
    // by character with the written text.
    QString fullBody;
    // Should differ from the dump of a fresh record. Otherwise a failed read that cleared the
    // record would go unnoticed.
    QString fullDump;
    // Valid JSON with an object at its root, but with a member whose type or range the record
    // refuses.
    QString wrongTypeBody;
};

const QList<Kind> &kinds()
{
    // Built once, on the first call. A new entry joins the decoding, failed-read and default-value
    // tests by itself, and the round trip too if it has a Rewriter. Some values are chosen for
    // their size: 9876543210 does not fit 32 bits, and 4294967296, which is 2^32, must be refused
    // for "st". In the join validation entry, "us" fills three members: the list itself, the names
    // ("Eve") and the ids ("u1").
    static const QList<Kind> table {
        {"location", reader<LocationContent>(), rewriter<LocationContent>(),
         R"({"ad":"No. 1 Road","la":39.90625,"lo":-116.5})", "39.90625|-116.5|No. 1 Road",
         R"({"la":"39.9"})"},
        {"video", reader<VideoContent>(), rewriter<VideoContent>(),
         R"({"du":15,"id":"v1","n":"clip.mp4","pid":"p1","pn":"clip.jpg","psz":2048,"ro":90,"sz":1048576})",
         "v1|clip.mp4|1048576|15|90|p1|clip.jpg|2048", R"({"du":"15"})"},
        {"voice", reader<VoiceAudioContent>(), rewriter<VoiceAudioContent>(),
         R"({"du":7,"id":"a1","n":"a1.amr","sz":5120})", "a1|a1.amr|5120|7", R"({"sz":[5120]})"},
        {"shared file", reader<ShareFileContent>(), rewriter<ShareFileContent>(),
         R"({"id":"f1","n":"plan.docx","sz":33})", "f1|plan.docx|33", R"({"n":{"a":1}})"},
        {"offline file", reader<OfflineFileContent>(), rewriter<OfflineFileContent>(),
         R"({"id":"f2","n":"b.zip","sz":9876543210})", "f2|b.zip|9876543210", R"({"sz":"9"})"},
        {"cloud file", reader<CloudFileContent>(), rewriter<CloudFileContent>(),
         R"({"id":"f3","n":"c.pdf","sz":1})", "f3|c.pdf|1", R"({"id":[]})"},
        {"offline file received", reader<OfflineFileNoticeContent>(), rewriter<OfflineFileNoticeContent>(),
         R"({"fid":"f4","n":"d.txt","sz":12})", "f4|d.txt|12", R"({"sz":"12"})"},
        {"person card", reader<CardcaseContent>(), rewriter<CardcaseContent>(),
         R"({"ec":"E100","fid":"head.png","n":"Bob","sys":1,"uid":"bob"})", "head.png|1|bob|Bob|E100",
         R"({"sys":"1"})"},
        {"service card", reader<ServiceVcardContent>(), rewriter<ServiceVcardContent>(),
         R"({"fid":"svc.png","sc":"S01","t":"Help desk"})", "svc.png|S01|Help desk", R"({"t":{}})"},
        {"vote", reader<VoteContent>(), rewriter<VoteContent>(),
         R"({"n":"Ann","sm":true,"t":"Lunch?","uid":"ann","vid":"vote7"})", "ann|Ann|Lunch?|vote7|T",
         R"({"sm":"yes"})"},
        {"topic card", reader<IdNameContent>(), rewriter<IdNameContent>(),
         R"({"id":"topic9","n":"Release"})", "topic9|Release", R"({"n":["x"]})"},
        {"id and description", reader<IdDescContent>(), rewriter<IdDescContent>(),
         R"({"desc":"About","id":"d1"})", "d1|About", R"({"desc":{}})"},
        {"link", reader<LinkContent>(), rewriter<LinkContent>(),
         R"({"hlk":"https://example.invalid/a","img":"i.png","t":"Title"})",
         "Title|i.png|https://example.invalid/a", R"({"hlk":[]})"},
        {"video conference", reader<VideoConferenceContent>(), rewriter<VideoConferenceContent>(),
         R"({"r":"r0","rId":"room1","rN":"Weekly","s":"1"})", "room1|Weekly|1|r0", R"({"rN":{}})"},
        {"request notice", reader<ApplyContent>(), Rewriter(),
         R"({"cpn":"Acme","n":"Carl","p":"p1","reqid":"q1","rs":"wants to join","uid":"carl"})",
         "q1|p1|carl|Carl|Acme|wants to join|0", R"({"rs":[]})"},
        {"rich text", reader<RichTextData>(), rewriter<RichTextData>(),
         R"({"cl":"#ff0000","ff":"SimSun","fs":"12","fw":"bold","st":"italic","t":"hello","td":"underline"})",
         "hello|SimSun|12|#ff0000|bold|italic|underline", R"({"t":{"a":1}})"},
        {"picture", reader<PictureContent>(), rewriter<PictureContent>(),
         R"({"fid":"F1","h":480,"id":"p.jpg","sz":3000,"w":640})", "p.jpg|F1|3000|640|480", R"({"w":"640"})"},
        {"text with pictures", reader<RichTextImageContent>(), rewriter<RichTextImageContent>(),
         R"({"fs":"10","img":[{"fid":"F1","h":2,"id":"a.png","sz":3,"w":1},{"fid":"F2","h":0,"id":"b.gif","sz":0,"w":0}],"t":"x{@img}y{@img}"})",
         "x{@img}y{@img}||10|||||[a.png|F1|3|1|2;b.gif|F2|0|0|0]", R"({"img":[{"sz":"3"}]})"},
        {"chat record", reader<ChatRecordContent>(), rewriter<ChatRecordContent>(),
         R"({"subMsgs":[{"bd":"hi","ct":1700000000123,"ctr":"bob@im","ctrNn":"Bob","subtp":1}],"tt":"Chat of Bob"})",
         "Chat of Bob|[bob@im,Bob,1,1700000000123,hi,]|[]", R"({"subMsgs":[{"subtp":"1"}]})"},
        {"join validation", reader<JoinValidationContent>(), Rewriter(),
         R"({"hsy":true,"info":"please","rid":"room2","rn":"Team","rs":"rs1","s":"Dan","sid":"s1","st":2,"us":[{"id":"u1","n":"Eve"}]})",
         "Dan|s1|rs1|Team|room2|please|[u1,Eve]|Eve|2|T|u1", R"({"st":4294967296})"},
    };
    return table;
}

// Gives the special rows in failedReadKeepsRecord_data() the same starting body as the table rows.
// The name must match an entry exactly.
QString fullBodyOf(const char *name)
{
    for (const Kind &kind : kinds()) {
        if (qstrcmp(kind.name, name) == 0)
            return kind.fullBody;
    }
    // A misspelt name is a mistake in the test itself, so it ends the run and does not turn into
    // an empty body.
    qFatal("no kind %s", name);
    return QString();
}
} // namespace

void ContentCodecsTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The path must match the one malformedBodyIsLogged() opens.
    m_context = std::make_unique<TestContext>(m_dir.filePath(QStringLiteral("codecs.log")));
}

void ContentCodecsTest::cleanupTestCase()
{
    m_context.reset();
}

void ContentCodecsTest::decodes_data()
{
    QTest::addColumn<Reader>("read");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");

    for (const Kind &kind : kinds())
        QTest::addRow("%s", kind.name) << kind.read << kind.fullBody << kind.fullDump;

    // A size of the wrong type reads as 0 without failing the record, and width and height are
    // still taken. For "w" a text is an error, as the wrongly typed body in the table shows.
    QTest::newRow("picture: size as text") << reader<PictureContent>()
                                           << R"({"id":"p","sz":"3000","w":6,"h":4})" << "p||0|6|4";
    // The size takes a real number only if it has no fraction, so 12.0 gives 12 and 12.5 in the
    // next row gives 0. The width is cut instead: 1.9 gives 1.
    QTest::newRow("picture: size real without fraction")
        << reader<PictureContent>() << R"({"sz":12.0,"w":1.9})" << "||12|1|0";
    QTest::newRow("picture: size with fraction") << reader<PictureContent>() << R"({"sz":12.5})" << "||0|0|0";
    // 18446744073709551615 is 2^64 - 1, too large for a signed 64-bit number, and gives 0 without
    // an error.
    QTest::newRow("picture: size beyond 64 bits")
        << reader<PictureContent>() << R"({"sz":18446744073709551615})" << "||0|0|0";
    QTest::newRow("text with pictures: absent img") << reader<RichTextImageContent>() << R"({"t":"only"})"
                                                    << "only|||||||[]";
    // A null element is not skipped. It yields one picture with empty members, which keeps the
    // list positions in step with the array.
    QTest::newRow("text with pictures: null element")
        << reader<RichTextImageContent>() << R"({"img":[null]})" << "|||||||[||0|0|0]";
    QTest::newRow("text with pictures: size real") << reader<RichTextImageContent>()
                                                   << R"({"img":[{"sz":12.0}]})" << "|||||||[||12|0|0]";
    // A text in place of the array counts as no pictures. An object with members there is an
    // error, which failedReadKeepsRecord_data() covers.
    QTest::newRow("text with pictures: img text") << reader<RichTextImageContent>() << R"({"img":"none"})"
                                                  << "|||||||[]";
    // 4294967297 is 2^32 + 1. The duration keeps the low 32 bits, which leaves 1, and the read
    // succeeds.
    QTest::newRow("video: duration beyond 32 bits")
        << reader<VideoContent>() << R"({"du":4294967297,"ro":-90})" << "||0|1|-90|||0";
    QTest::newRow("voice without size") << reader<VoiceAudioContent>() << R"({"id":"a","du":3})" << "a||0|3";
    QTest::newRow("file: size real without fraction") << reader<CloudFileContent>() << R"({"sz":12.0})"
                                                      << "||12";
    // Numbers and booleans convert to their text form; arrays and objects are refused, as the
    // wrongly typed bodies show.
    QTest::newRow("numbers read as text") << reader<LinkContent>() << R"({"t":12,"img":true,"hlk":1.5})"
                                          << "12|true|1.5";
    QTest::newRow("location as integers") << reader<LocationContent>() << R"({"la":40,"lo":116})"
                                          << "40|116|";
    QTest::newRow("vote flag from number") << reader<VoteContent>() << R"({"sm":1})" << "||||T";
    QTest::newRow("unicode text") << reader<IdNameContent>() << QStringLiteral("{\"n\":\"\u8bdd\u9898\"}")
                                  << QStringLiteral("|\u8bdd\u9898");
    QTest::newRow("escaped unicode") << reader<IdNameContent>() << R"({"n":"\u8bdd\u9898"})"
                                     << QStringLiteral("|\u8bdd\u9898");
    QTest::newRow("unknown keys ignored") << reader<IdNameContent>() << R"({"id":"x","zz":[1,{}]})" << "x|";
    // The record has a member of that name, but the key is not read, so 5 is ignored and the dump
    // ends in 0.
    QTest::newRow("request notice: number not in body")
        << reader<ApplyContent>() << R"({"number":5,"rs":"r"})" << "|||||r|0";
}

void ContentCodecsTest::decodes()
{
    QFETCH(Reader, read);
    QFETCH(QString, body);
    QFETCH(QString, expected);

    // A list with a single body, so the record is fresh and first() is the only outcome.
    const Outcome outcome = read({body}).first();
    QVERIFY(outcome.result);
    QCOMPARE(outcome.status, ContentReadStatus::Parsed);
    QCOMPARE(outcome.dump, expected);
}

// Crosses each kind with five texts that are not JSON, three JSON roots that are not objects and
// its own wrongly typed body, which makes nine rows per kind.
void ContentCodecsTest::failedReadKeepsRecord_data()
{
    QTest::addColumn<Reader>("read");
    QTest::addColumn<QString>("fullBody");
    QTest::addColumn<QString>("badBody");
    QTest::addColumn<ContentReadStatus>("status");

    // The 3000 open brackets must come back as NotJson like the other unreadable texts, and not
    // end in an exception or an exhausted stack.
    const QList<QPair<const char *, QString>> notJson {
        {"empty", QString()},
        {"plain text", QStringLiteral("hello")},
        {"cut", QStringLiteral("{\"t\":\"he")},
        {"html", QStringLiteral("<p>x</p>")},
        {"nested too deep", QString(3000, '[')},
    };
    // These parse as JSON, so the status must be WrongType and not NotJson. A null root is missing
    // here because it is a valid empty body; see nullBodyGivesDefaults().
    const QList<QPair<const char *, QString>> notObject {
        {"array root", QStringLiteral("[{\"t\":\"x\"}]")},
        {"number root", QStringLiteral("12")},
        {"text root", QStringLiteral("\"t\"")},
    };
    for (const Kind &kind : kinds()) {
        for (const auto &bad : notJson)
            QTest::addRow("%s, %s", kind.name, bad.first)
                << kind.read << kind.fullBody << bad.second << ContentReadStatus::NotJson;
        for (const auto &bad : notObject)
            QTest::addRow("%s, %s", kind.name, bad.first)
                << kind.read << kind.fullBody << bad.second << ContentReadStatus::WrongType;
        QTest::addRow("%s, member of wrong type", kind.name)
            << kind.read << kind.fullBody << kind.wrongTypeBody << ContentReadStatus::WrongType;
    }
    QTest::newRow("text with pictures, object as img")
        << reader<RichTextImageContent>() << fullBodyOf("text with pictures") << R"({"img":{"id":"a"}})"
        << ContentReadStatus::WrongType;
    // The first element is readable and the second is not. The picture already read must not reach
    // the record, whose old list has to stay whole.
    QTest::newRow("text with pictures, number element")
        << reader<RichTextImageContent>() << fullBodyOf("text with pictures") << R"({"img":[{"id":"a"},5]})"
        << ContentReadStatus::WrongType;
    QTest::newRow("join validation, member name object")
        << reader<JoinValidationContent>() << fullBodyOf("join validation") << R"({"us":[{"n":{}}]})"
        << ContentReadStatus::WrongType;
}

void ContentCodecsTest::failedReadKeepsRecord()
{
    QFETCH(Reader, read);
    QFETCH(QString, fullBody);
    QFETCH(QString, badBody);
    QFETCH(ContentReadStatus, status);

    // The full body fills the record first, so the second read has something to lose.
    const QList<Outcome> outcomes = read({fullBody, badBody});
    QVERIFY(outcomes.at(0).result);
    QVERIFY(!outcomes.at(1).result);
    QCOMPARE(outcomes.at(1).status, status);
    // Equal dumps mean that no member was changed, not even those read before the failure.
    QCOMPARE(outcomes.at(1).dump, outcomes.at(0).dump);
}

void ContentCodecsTest::nullBodyGivesDefaults_data()
{
    QTest::addColumn<Reader>("read");
    for (const Kind &kind : kinds())
        QTest::addRow("%s", kind.name) << kind.read;
}

void ContentCodecsTest::nullBodyGivesDefaults()
{
    QFETCH(Reader, read);

    // An empty object and a null document are JSON: every member empty.
    const QList<Outcome> outcomes = read({QStringLiteral("{}"), QStringLiteral("null")});
    // Relies on a failed read leaving the record alone: "x" is not JSON, so the dump shows a
    // freshly constructed record. This spares a second table of default dumps.
    const QString defaults = read({QStringLiteral("x")}).first().dump;
    for (const Outcome &outcome : outcomes) {
        QVERIFY(outcome.result);
        QCOMPARE(outcome.dump, defaults);
    }
}

void ContentCodecsTest::roundTrip_data()
{
    QTest::addColumn<Rewriter>("rewrite");
    QTest::addColumn<QString>("body");

    for (const Kind &kind : kinds()) {
        // An empty Rewriter tests false; calling it would throw.
        if (kind.rewrite)
            QTest::addRow("%s", kind.name) << kind.rewrite << kind.fullBody;
    }
    // Style keys are optional in the written form: those absent from the body must not come back
    // as empty strings. The next row has a colour and gets only that one back.
    QTest::newRow("rich text, text only") << rewriter<RichTextData>() << R"({"t":"x"})";
    QTest::newRow("rich text, some style") << rewriter<RichTextData>() << R"({"cl":"#000","t":"x"})";
    // Unlike the style keys, empty texts and a false flag are written for a vote.
    QTest::newRow("vote, flag false") << rewriter<VoteContent>() << R"({"n":"","sm":false,"t":"","uid":"","vid":""})";
    QTest::newRow("negative numbers") << rewriter<VideoContent>()
                                      << R"({"du":-1,"id":"","n":"","pid":"","pn":"","psz":-2,"ro":-90,"sz":-3})";
    // The second "bd" is itself JSON carried as a string. Its inner quotes must be unescaped on
    // reading and escaped once on writing, or the text would change with each pass.
    QTest::newRow("chat record, two sub-messages")
        << rewriter<ChatRecordContent>()
        << R"({"subMsgs":[{"bd":"a","ct":1,"ctr":"x","ctrNn":"X","subtp":1},{"bd":"{\"fid\":\"F\"}","ct":2,"ctr":"y","ctrNn":"Y","subtp":3}],"tt":"t"})";
}

void ContentCodecsTest::roundTrip()
{
    QFETCH(Rewriter, rewrite);
    QFETCH(QString, body);

    // Compares text, not parsed values, so key order, spacing and number format count as well.
    QCOMPARE(rewrite(body), body);
}

// The records are filled member by member and written while the rows are built, so toJson() is
// tested here without help from fromJson().
void ContentCodecsTest::writtenForm_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("expected");

    CloudFileContent cloud;
    cloud.id = QStringLiteral("a");
    cloud.name = QStringLiteral("b");
    cloud.size = 5;
    QTest::newRow("cloud file") << cloud.toJson() << R"({"id":"a","n":"b","sz":5})";

    RichTextData rich;
    rich.text = QStringLiteral("x");
    QTest::newRow("rich text with only a text") << rich.toJson() << R"({"t":"x"})";
    // The text key is written even when it is empty, while the empty style members are left out.
    QTest::newRow("rich text default") << RichTextData().toJson() << R"({"t":""})";
    // An empty list is written as null, not as []. The pictures in the next row follow the same
    // rule.
    QTest::newRow("chat record without sub-messages") << ChatRecordContent().toJson()
                                                      << R"({"subMsgs":null,"tt":""})";
    QTest::newRow("text with pictures without pictures") << RichTextImageContent().toJson()
                                                         << R"({"img":null,"t":""})";

    // Previews and picture ids exist only in memory. The sub-message still writes its other
    // members with their defaults.
    ChatRecordContent record;
    SubMessageData sub;
    sub.preview = QStringLiteral("not written");
    record.subMessages << sub;
    record.pictureIds << QStringLiteral("not written");
    QTest::newRow("chat record leaves out previews and picture ids")
        << record.toJson() << R"({"subMsgs":[{"bd":"","ct":0,"ctr":"","ctrNn":"","subtp":0}],"tt":""})";

    VideoContent video;
    // 9007199254740993 is 2^53 + 1, the smallest positive integer a double cannot hold. A detour
    // through double would write ...992.
    video.size = Q_INT64_C(9007199254740993);
    video.duration = -1;
    QTest::newRow("64-bit sizes stay exact")
        << video.toJson() << R"({"du":-1,"id":"","n":"","pid":"","pn":"","psz":0,"ro":0,"sz":9007199254740993})";

    LocationContent location;
    // Both reals are exact in binary, so the expected text does not depend on rounding.
    location.latitude = 1.5;
    location.longitude = -0.25;
    QTest::newRow("location reals") << location.toJson() << R"({"ad":"","la":1.5,"lo":-0.25})";

    VoteContent vote;
    vote.sm = true;
    QTest::newRow("vote flag") << vote.toJson() << R"({"n":"","sm":true,"t":"","uid":"","vid":""})";

    IdNameContent quoted;
    // Holds a quote, a backslash and a newline, each of which must be written as a two-character
    // escape.
    quoted.name = QStringLiteral("a\"b\\c\nd");
    QTest::newRow("escapes") << quoted.toJson() << R"({"id":"","n":"a\"b\\c\nd"})";
}

void ContentCodecsTest::writtenForm()
{
    QFETCH(QString, written);
    QFETCH(QString, expected);

    QCOMPARE(written, expected);
}

void ContentCodecsTest::plainTextKinds()
{
    // Starts like a JSON object but goes on after it. These kinds keep the body as it is, so the
    // text must come back unchanged, including the key and the non-ASCII character.
    const QString body = QStringLiteral("{\"t\":\"not parsed\"} \u4e2d");
    JsonKindContent text;
    text.fromJson(body);
    QCOMPARE(text.text, body);
    QCOMPARE(text.toJson(), body);

    JsonKindContent2 topic;
    topic.fromJson(QString());
    QCOMPARE(topic.text, QString());
    topic.fromJson(body);
    QCOMPARE(topic.toJson(), body);
}

void ContentCodecsTest::malformedBodyIsLogged()
{
    VideoContent video;
    ContentReadStatus status = ContentReadStatus::Parsed;
    // The body is 11 characters long, which is the length the log line below has to give.
    QVERIFY(!video.fromJson(QStringLiteral("{\"du\":\"15\"}"), &status));
    QCOMPARE(status, ContentReadStatus::WrongType);
    QVERIFY(!video.fromJson(QStringLiteral("not json"), &status));
    QCOMPARE(status, ContentReadStatus::NotJson);

    // Must come before the file is read, since the checks below look for what the calls above
    // logged.
    m_context->drainLog();
    QFile log(m_dir.filePath(QStringLiteral("codecs.log")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    // The line names the method, the offending key and the body length. On a mismatch, the last
    // 400 characters of the log are shown.
    QVERIFY2(text.contains(QStringLiteral("VideoContent::fromJson(),ERROR,member of wrong type.key=du,length=11\n")),
             qPrintable(text.right(400)));
    // The body is the user's message: it stays out of the log.
    QVERIFY(!text.contains(QStringLiteral("{\"du\"")));
    // A body that is no JSON at all is the caller's to report.
    QVERIFY(!text.contains(QStringLiteral("not json")));
}

QTEST_GUILESS_MAIN(ContentCodecsTest)
#include "tst_contentcodecs.moc"
