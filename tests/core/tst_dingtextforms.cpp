/*
 * Checks the text forms in which a ding message keeps its attachments, audio and acknowledgements,
 * and the JSON of single attachments. The list forms have no escaping, so the tests pin how a
 * comma in a name is told from a separator and which broken entries are dropped. They also pin
 * what each setter does with old contents: attachments are appended, the audio is kept if the text
 * is bad, and unacknowledged ids are replaced. Each test builds its own objects, so their order
 * doesn't matter.
 */
#include "core/DingMsgData.h"
#include "core/DingSearchItem.h"

#include <QtTest>

namespace {
DingFileData file(const QString &id, const QString &name, qint64 size)
{
    DingFileData attachment;
    attachment.id = id;
    attachment.name = name;
    attachment.size = size;
    return attachment;
}

// Joins with bars and spaces in place of the commas and colons of the format under test, so a
// comma inside a name can't be mistaken for a field boundary: a|x,y.doc|10.
QString describe(const QList<DingFileData> &list)
{
    QStringList parts;
    for (const DingFileData &attachment : list)
        parts << QStringLiteral("%1|%2|%3").arg(attachment.id, attachment.name).arg(attachment.size);
    return parts.join(QLatin1Char(' '));
}
} // namespace

class DingTextFormsTest : public QObject
{
    Q_OBJECT

private slots:
    void attachmentsRoundTrip();
    void readAttachments_data();
    void readAttachments();
    void readingAppends();
    void audioText_data();
    void audioText();
    void audioWrittenOnlyForAudioType();
    void acknowledgements();
    void unacknowledged();
    void json();
    void jsonRejectsBadText_data();
    void jsonRejectsBadText();
    void searchItemDefaults();
};

void DingTextFormsTest::attachmentsRoundTrip()
{
    DingMsgData ding;
    ding.fileList = {file("a", "f.doc", 10), file("b", "g.png", 20)};
    QCOMPARE(ding.fileListText(), QStringLiteral("a,f.doc,10:b,g.png,20"));
    ding.picList = {file("p", "one, two.png", 7)};
    // The comma in the name is written as it is; reading back works because the id ends at the
    // first comma and the size starts after the last.
    QCOMPARE(ding.picListText(), QStringLiteral("p,one, two.png,7"));

    DingMsgData back;
    back.setFileListText(ding.fileListText());
    back.setPicListText(ding.picListText());
    QCOMPARE(describe(back.fileList), describe(ding.fileList));
    QCOMPARE(describe(back.picList), QStringLiteral("p|one, two.png|7"));
    QCOMPARE(DingMsgData().fileListText(), QString());
}

void DingTextFormsTest::readAttachments_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("read");
    QTest::newRow("two entries") << "a,f.doc,10:b,g.png,20" << "a|f.doc|10 b|g.png|20";
    // An entry with fewer than three parts is dropped alone; reading goes on with the next one.
    QTest::newRow("two parts skipped") << "a,f.doc:b,g.png,20" << "b|g.png|20";
    // Four parts here: a is the id, 10 the size, and the middle two are joined again to x,y.doc.
    QTest::newRow("comma in the name") << "a,x,y.doc,10:b,g.png,20" << "a|x,y.doc|10 b|g.png|20";
    // With more than three parts the last must be a decimal number, and doc is not, so the entry
    // is dropped. With exactly three parts the next row keeps the entry and reads the size as 0.
    QTest::newRow("more parts, size not decimal") << "a,x,y,doc:b,g.png,20" << "b|g.png|20";
    QTest::newRow("size not a number") << "a,f.doc,ten" << "a|f.doc|0";
    QTest::newRow("empty entry skipped") << "a,f.doc,10::" << "a|f.doc|10";
    QTest::newRow("empty text") << "" << "";
}

void DingTextFormsTest::readAttachments()
{
    QFETCH(QString, text);
    QFETCH(QString, read);
    DingMsgData ding;
    ding.setFileListText(text);
    QCOMPARE(describe(ding.fileList), read);
}

// Setting the text does not clear the list, so reading into a used object adds to what is there; a
// caller that wants only the new entries has to start with an empty list.
void DingTextFormsTest::readingAppends()
{
    DingMsgData ding;
    ding.fileList = {file("old", "o.txt", 1)};
    ding.setFileListText(QStringLiteral("new,n.txt,2"));
    QCOMPARE(describe(ding.fileList), QStringLiteral("old|o.txt|1 new|n.txt|2"));
}

void DingTextFormsTest::audioText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("duration");
    QTest::newRow("four parts") << "v1,voice.amr,300,12" << "v1" << "voice.amr" << qint64(300) << 12;
    // Audio needs four parts; with fewer, all four old values stay, none is half replaced.
    QTest::newRow("three parts kept") << "v1,voice.amr,300" << "keep" << "k.amr" << qint64(1) << 2;
    // Size and duration are taken from the end, 300 and 12, and what lies between them and the id
    // is the name.
    QTest::newRow("comma in the name") << "v1,a,b.amr,300,12" << "v1" << "a,b.amr" << qint64(300) << 12;
    QTest::newRow("more parts, duration not decimal") << "v1,a,b,300,x" << "keep" << "k.amr" << qint64(1) << 2;
    QTest::newRow("empty text") << "" << "keep" << "k.amr" << qint64(1) << 2;
}

void DingTextFormsTest::audioText()
{
    QFETCH(QString, text);
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(qint64, size);
    QFETCH(int, duration);
    DingMsgData ding;
    // Preset values that no text in the table contains, so a row expecting them shows that the
    // audio was left alone.
    ding.audio.id = QStringLiteral("keep");
    ding.audio.name = QStringLiteral("k.amr");
    ding.audio.size = 1;
    ding.audio.duration = 2;
    ding.setAudioText(text);
    QCOMPARE(ding.audio.id, id);
    QCOMPARE(ding.audio.name, name);
    QCOMPARE(ding.audio.size, size);
    QCOMPARE(ding.audio.duration, duration);
}

void DingTextFormsTest::audioWrittenOnlyForAudioType()
{
    DingMsgData ding;
    ding.audio.id = QStringLiteral("v1");
    ding.audio.name = QStringLiteral("voice.amr");
    ding.audio.size = 300;
    ding.audio.duration = 12;
    QCOMPARE(ding.audioText(), QString());
    // The filled audio alone yields no text; the type has to be set before audioText writes
    // anything.
    ding.setType(DingMsgData::kAudioType);
    QCOMPARE(ding.audioText(), QStringLiteral("v1,voice.amr,300,12"));
}

void DingTextFormsTest::acknowledgements()
{
    DingMsgData ding;
    for (const auto &pair : {qMakePair(QStringLiteral("u1"), QStringLiteral("100")),
                             qMakePair(QStringLiteral("u2"), QString()),
                             qMakePair(QStringLiteral("u3"), QStringLiteral("100"))}) {
        DingAckData ack;
        ack.jid = pair.first;
        ack.time = pair.second;
        ding.ackUserIdList.append(ack);
    }
    const QString text = ding.ackUserIdListText();
    // An empty time is written as 0, so u2 still has two parts and survives reading.
    QCOMPARE(text, QStringLiteral("u1,100;u2,0;u3,100"));

    DingMsgData back;
    // Adds an entry of one part and one of three; only entries with exactly two are read, hence 3
    // and not 5 below.
    back.setAckUserIdListText(text + QStringLiteral(";broken;x,y,z"));
    QCOMPARE(back.ackUserIdList.size(), 3);
    QCOMPARE(back.ackUserIdList.at(1).time, QStringLiteral("0"));
    // u1 and u3 share the time 100 and only the later one, u3, is listed; u2 with time 0 follows
    // it.
    QCOMPARE(back.ackUserIds, (QStringList {"u3", "u2"}));
}

void DingTextFormsTest::unacknowledged()
{
    DingMsgData ding;
    ding.unAckUserIdList = QStringList {QStringLiteral("a@x"), QStringLiteral("b@x")};
    QCOMPARE(ding.unAckUserIdListText(), QStringLiteral("a@x,b@x"));
    // Empty text leaves the old ids in place, while the text below replaces them and keeps the
    // empty part between its two commas as an id.
    ding.setUnAckUserIdListText(QString());
    QCOMPARE(ding.unAckUserIdList.size(), 2);
    ding.setUnAckUserIdListText(QStringLiteral("c@x,,d@x"));
    QCOMPARE(ding.unAckUserIdList, (QStringList {"c@x", "", "d@x"}));
}

void DingTextFormsTest::json()
{
    DingAudioData audio;
    audio.id = QStringLiteral("v1");
    audio.name = QStringLiteral("voice.amr");
    audio.size = 300;
    audio.duration = 12;
    // The expected text is compact with its keys in alphabetical order, as Qt writes JSON objects.
    QCOMPARE(audio.toJson(), QStringLiteral("{\"du\":12,\"id\":\"v1\",\"n\":\"voice.amr\",\"sz\":300}"));
    DingAudioData audioBack;
    QVERIFY(audioBack.fromJson(audio.toJson()));
    QCOMPARE(audioBack.id, audio.id);
    QCOMPARE(audioBack.name, audio.name);
    QCOMPARE(audioBack.duration, 12);
    QCOMPARE(audioBack.size, qint64(0));

    // Larger than 32 bits can hold, so the size must stay a qint64 all the way and be written in
    // full digits.
    const DingFileData attachment = file("f1", "plan.doc", 5000000000LL);
    QCOMPARE(attachment.toJson(), QStringLiteral("{\"id\":\"f1\",\"n\":\"plan.doc\",\"sz\":5000000000}"));
    DingFileData fileBack;
    QVERIFY(fileBack.fromJson(attachment.toJson()));
    QCOMPARE(describe({fileBack}), describe({attachment}));
}

void DingTextFormsTest::jsonRejectsBadText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("not json") << "{id:";
    // This and the bare number are not objects; a list or a number has no members to read, so both
    // are refused.
    QTest::newRow("array") << "[\"id\"]";
    QTest::newRow("number") << "5";
    QTest::newRow("nested too deep") << QString(5000, QLatin1Char('['));
}

void DingTextFormsTest::jsonRejectsBadText()
{
    QFETCH(QString, text);
    // Filled beforehand to show that a refused text changes nothing.
    DingFileData attachment = file("keep", "k.txt", 3);
    QVERIFY(!attachment.fromJson(text));
    QCOMPARE(attachment.id, QStringLiteral("keep"));
    DingAudioData audio;
    audio.duration = 9;
    QVERIFY(!audio.fromJson(text));
    QCOMPARE(audio.duration, 9);

    // Wrong member kinds read as missing members.
    QVERIFY(attachment.fromJson(QStringLiteral("{\"id\": 4, \"sz\": \"big\"}")));
    // Reading succeeds and overwrites: the old id "keep" and size 3 give way to empty and 0,
    // unlike after a refused text.
    QVERIFY(attachment.id.isEmpty());
    QCOMPARE(attachment.size, qint64(0));
}

void DingTextFormsTest::searchItemDefaults()
{
    // Being const, the item also requires that getCreaterJid can be called on a const object.
    const DingSearchItem item;
    QCOMPARE(item.count, 0);
    QVERIFY(item.getCreaterJid().isEmpty());
}

QTEST_GUILESS_MAIN(DingTextFormsTest)
#include "tst_dingtextforms.moc"
