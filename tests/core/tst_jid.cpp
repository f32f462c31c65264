/*
 * Checks how Jid splits, checks, joins, shortens and orders addresses of the form
 * node@domain/resource, with tables of byte strings. One rule runs through the tables: an address
 * with a bad part is not repaired or kept in part, but leaves the whole Jid empty. The parsing
 * rows fix the splitting, the allowed bytes and the length limits, and the later tests build on
 * them by constructing their Jid objects from text or from parts. The tests share no state, so
 * they can run in any order.
 */
#include "core/Jid.h"

#include <QtTest>

class TestJid : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void fromParts_data();
    void fromParts();
    void predicates_data();
    void predicates();
    void bare_data();
    void bare();
    void comparison_data();
    void comparison();
};

namespace {

// Builds parts of an exact byte length for the rows on either side of a limit.
QByteArray repeated(char c, int count)
{
    return QByteArray(count, c);
}

} // namespace

// Each row holds a text, its three expected parts and the joined text. Four empty values after a
// non-empty text mean that the text is rejected.
void TestJid::parse_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("node");
    QTest::addColumn<QByteArray>("domain");
    QTest::addColumn<QByteArray>("resource");
    QTest::addColumn<QByteArray>("str");

    // Only the domain is turned to lower case; node and resource keep their case, and the resource
    // may hold a blank.
    QTest::newRow("full, cases") << QByteArray("Alice.B@IM.Example.COM/Desk Top")
                                 << QByteArray("Alice.B") << QByteArray("im.example.com")
                                 << QByteArray("Desk Top")
                                 << QByteArray("Alice.B@im.example.com/Desk Top");
    QTest::newRow("empty") << QByteArray() << QByteArray() << QByteArray() << QByteArray()
                           << QByteArray();
    QTest::newRow("bare domain") << QByteArray("example.com") << QByteArray()
                                 << QByteArray("example.com") << QByteArray()
                                 << QByteArray("example.com");
    // An empty node before the at sign is accepted, and the joined text then leaves the sign out.
    // An empty domain after it, as in the next row, rejects everything.
    QTest::newRow("leading at") << QByteArray("@example.com") << QByteArray()
                                << QByteArray("example.com") << QByteArray()
                                << QByteArray("example.com");
    QTest::newRow("trailing at") << QByteArray("bob@") << QByteArray() << QByteArray()
                                 << QByteArray() << QByteArray();
    // This row and the next two put an empty label at the start, at the end and in the middle of
    // the domain; each one rejects the address.
    QTest::newRow("leading dot") << QByteArray("bob@.example.com") << QByteArray()
                                 << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("trailing dot") << QByteArray("bob@example.com.") << QByteArray()
                                  << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("two dots") << QByteArray("bob@example..com") << QByteArray()
                              << QByteArray() << QByteArray() << QByteArray();
    // The first slash ends the address proper, so an at sign behind it belongs to the resource.
    // Searching for the at sign first would wrongly give "example.com/res" as the node.
    QTest::newRow("slash before at") << QByteArray("example.com/res@x") << QByteArray()
                                     << QByteArray("example.com") << QByteArray("res@x")
                                     << QByteArray("example.com/res@x");
    // Whichever sign were taken as the separator, the other would be left inside the node or the
    // domain, so the text is rejected.
    QTest::newRow("two at signs") << QByteArray("a@b@example.com/r") << QByteArray()
                                  << QByteArray() << QByteArray() << QByteArray();
    // An empty resource counts as none, and the joined text drops the slash.
    QTest::newRow("empty resource") << QByteArray("bob@example.com/") << QByteArray("bob")
                                    << QByteArray("example.com") << QByteArray()
                                    << QByteArray("bob@example.com");
    // Only the first slash separates; later ones are part of the resource.
    QTest::newRow("second slash in resource") << QByteArray("bob@example.com/a/b")
                                              << QByteArray("bob") << QByteArray("example.com")
                                              << QByteArray("a/b")
                                              << QByteArray("bob@example.com/a/b");
    // Bytes above 0x7f pass unchanged in all three parts, also in a domain label.
    QTest::newRow("utf-8 passes") << QByteArray("\xe5\xbc\xa0@\xe4\xbe\x8b.cn/\xe6\xa1\x8c")
                                  << QByteArray("\xe5\xbc\xa0") << QByteArray("\xe4\xbe\x8b.cn")
                                  << QByteArray("\xe6\xa1\x8c")
                                  << QByteArray("\xe5\xbc\xa0@\xe4\xbe\x8b.cn/\xe6\xa1\x8c");

    // Slash and at sign are not in this list because they would split the text instead of landing
    // in the node.
    const char *nodeBreakers[] = {" ", "'", "\"", "&", ":", "<", ">", "\x01", "\x17", "\x7f"};
    for (const char *breaker : nodeBreakers) {
        const QByteArray text = QByteArray("bo") + breaker + "b@example.com/res";
        // The hex form keeps row names printable and distinct: a blank gives "node holds 0x20".
        QTest::newRow(qPrintable("node holds 0x" + QByteArray(breaker).toHex()))
            << text << QByteArray() << QByteArray() << QByteArray() << QByteArray();
    }
    // Control bytes are not all refused in a node: 0x17 is, 0x18 is not. The literal is split
    // because "b" is a hex digit and would otherwise be read as part of the escape.
    QTest::newRow("node holds 0x18") << QByteArray("bo\x18" "b@example.com") << QByteArray("bo\x18" "b")
                                     << QByteArray("example.com") << QByteArray()
                                     << QByteArray("bo\x18" "b@example.com");
    QTest::newRow("node keeps case and punctuation")
        << QByteArray("Bo_b+1!#@example.com") << QByteArray("Bo_b+1!#")
        << QByteArray("example.com") << QByteArray() << QByteArray("Bo_b+1!#@example.com");

    const char *domainBreakers[] = {"_", " ", "!", "\x01", "@", ":"};
    for (const char *breaker : domainBreakers) {
        QTest::newRow(qPrintable("domain holds 0x" + QByteArray(breaker).toHex()))
            << (QByteArray("bob@exa") + breaker + "mple.com") << QByteArray() << QByteArray()
            << QByteArray() << QByteArray();
    }
    // A label may have at most 63 bytes; this row and the next stand on either side of that limit.
    QTest::newRow("label of 63") << ("bob@" + repeated('a', 63) + ".com") << QByteArray("bob")
                                 << (repeated('a', 63) + ".com") << QByteArray()
                                 << ("bob@" + repeated('a', 63) + ".com");
    QTest::newRow("label of 64") << ("bob@" + repeated('a', 64) + ".com") << QByteArray()
                                 << QByteArray() << QByteArray() << QByteArray();
    // A hyphen is allowed inside a label but not as its first or last character, as the three rows
    // from here show.
    QTest::newRow("label begins with hyphen") << QByteArray("bob@-example.com") << QByteArray()
                                              << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("label ends with hyphen") << QByteArray("bob@example-.com") << QByteArray()
                                            << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("hyphen inside label") << QByteArray("bob@ex-ample.com") << QByteArray("bob")
                                         << QByteArray("ex-ample.com") << QByteArray()
                                         << QByteArray("bob@ex-ample.com");

    // A resource refuses some control bytes too, here 0x0a and then 0x7f, but it takes 0x1f two
    // rows on.
    QTest::newRow("resource holds line feed") << QByteArray("bob@example.com/a\nb")
                                              << QByteArray() << QByteArray() << QByteArray()
                                              << QByteArray();
    QTest::newRow("resource holds 0x7f") << QByteArray("bob@example.com/a\x7f")
                                         << QByteArray() << QByteArray() << QByteArray()
                                         << QByteArray();
    QTest::newRow("resource holds 0x1f") << QByteArray("bob@example.com/a\x1f" "b")
                                         << QByteArray("bob") << QByteArray("example.com")
                                         << QByteArray("a\x1f" "b")
                                         << QByteArray("bob@example.com/a\x1f" "b");
    // Blanks, quotes and angle brackets, which break a node, are allowed in a resource, and so is
    // an at sign.
    QTest::newRow("resource with at and blanks") << QByteArray("bob@example.com/<x> @ \"y\"")
                                                 << QByteArray("bob") << QByteArray("example.com")
                                                 << QByteArray("<x> @ \"y\"")
                                                 << QByteArray("bob@example.com/<x> @ \"y\"");

    // The limit of 1023 bytes holds for each part, not for the whole: this accepted text has 1023
    // + 12 = 1035 bytes.
    QTest::newRow("node of 1023") << (repeated('n', 1023) + "@example.com")
                                  << repeated('n', 1023) << QByteArray("example.com")
                                  << QByteArray() << (repeated('n', 1023) + "@example.com");
    QTest::newRow("node of 1024") << (repeated('n', 1024) + "@example.com") << QByteArray()
                                  << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("resource of 1023") << ("bob@example.com/" + repeated('r', 1023))
                                      << QByteArray("bob") << QByteArray("example.com")
                                      << repeated('r', 1023)
                                      << ("bob@example.com/" + repeated('r', 1023));
    QTest::newRow("resource of 1024") << ("bob@example.com/" + repeated('r', 1024))
                                      << QByteArray() << QByteArray() << QByteArray()
                                      << QByteArray();
    // The node has 1022 letters and one character of two bytes. That is 1023 characters but 1024
    // bytes, one too many.
    QTest::newRow("utf-8 bytes count toward length")
        << (repeated('n', 1022) + "\xc3\xa9@example.com") << QByteArray() << QByteArray()
        << QByteArray() << QByteArray();

    // 16 labels of 63 letters and 15 dots: 1023 bytes; one more letter breaks it.
    QByteArray longDomain;
    for (int i = 0; i < 16; ++i)
        longDomain += (i ? "." : "") + repeated('d', 63);
    QTest::newRow("domain of 1023") << longDomain << QByteArray() << longDomain << QByteArray()
                                    << longDomain;
    QTest::newRow("domain of 1024") << (longDomain + ".d").left(1024) << QByteArray()
                                    << QByteArray() << QByteArray() << QByteArray();
}

void TestJid::parse()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, node);
    QFETCH(QByteArray, domain);
    QFETCH(QByteArray, resource);
    QFETCH(QByteArray, str);
    const Jid jid(text);
    QCOMPARE(jid.node(), node);
    QCOMPARE(jid.domain(), domain);
    QCOMPARE(jid.resource(), resource);
    QCOMPARE(jid.str(), str);
    // No column is needed for validity: a Jid is valid exactly when it has a domain, and a
    // rejected text has none.
    QCOMPARE(jid.isValid(), !domain.isEmpty());
}

// The constructor with three parts must apply the same rules as parsing, but it has no separators
// to search for.
void TestJid::fromParts_data()
{
    QTest::addColumn<QByteArray>("node");
    QTest::addColumn<QByteArray>("domain");
    QTest::addColumn<QByteArray>("resource");
    QTest::addColumn<QByteArray>("str");
    QTest::newRow("prepared") << QByteArray("Bob") << QByteArray("EXAMPLE.com")
                              << QByteArray("pc") << QByteArray("Bob@example.com/pc");
    // Without a domain, a good node and resource are dropped as well.
    QTest::newRow("empty domain") << QByteArray("bob") << QByteArray() << QByteArray("pc")
                                  << QByteArray();
    // The slash is not taken as a separator here. It stays in the node, where it is not allowed,
    // and so empties the Jid.
    QTest::newRow("bad node empties all") << QByteArray("b/ob") << QByteArray("example.com")
                                          << QByteArray() << QByteArray();
    QTest::newRow("bad resource empties all") << QByteArray("bob") << QByteArray("example.com")
                                              << QByteArray("\t") << QByteArray();
}

void TestJid::fromParts()
{
    QFETCH(QByteArray, node);
    QFETCH(QByteArray, domain);
    QFETCH(QByteArray, resource);
    QFETCH(QByteArray, str);
    const Jid jid(node, domain, resource);
    QCOMPARE(jid.str(), str);
    // An empty joined text alone could hide a part that was kept, so the Jid itself must report
    // that it is empty too.
    if (str.isEmpty())
        QVERIFY(jid.isEmpty());
}

// Bare means without a resource and full means with one, so exactly one of the two holds in each
// row. Neither says anything about validity: an empty Jid is bare and yet not valid.
void TestJid::predicates_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("bare");
    QTest::addColumn<bool>("full");
    QTest::newRow("empty") << QByteArray() << true << false << true << false;
    // The blank in the node rejects the text, and the result answers all four questions as an
    // empty Jid does.
    QTest::newRow("rejected") << QByteArray("a b@c") << true << false << true << false;
    QTest::newRow("bare") << QByteArray("bob@example.com") << false << true << true << false;
    QTest::newRow("domain only") << QByteArray("example.com") << false << true << true << false;
    QTest::newRow("full") << QByteArray("bob@example.com/pc") << false << true << false << true;
    // A node is not needed for a full address; the resource alone decides.
    QTest::newRow("domain and resource") << QByteArray("example.com/pc") << false << true
                                         << false << true;
}

void TestJid::predicates()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, empty);
    QFETCH(bool, valid);
    QFETCH(bool, bare);
    QFETCH(bool, full);
    const Jid jid(text);
    QCOMPARE(jid.isEmpty(), empty);
    QCOMPARE(jid.isValid(), valid);
    QCOMPARE(jid.isBare(), bare);
    QCOMPARE(jid.isFull(), full);
}

void TestJid::bare_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("bare");
    QTest::newRow("with resource") << QByteArray("Bob@Example.COM/pc")
                                   << QByteArray("Bob@example.com");
    QTest::newRow("already bare") << QByteArray("bob@example.com") << QByteArray("bob@example.com");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    // The at sign lies in the resource, so it goes away with it and only the domain is left.
    QTest::newRow("domain and resource") << QByteArray("example.com/x@y")
                                         << QByteArray("example.com");
}

void TestJid::bare()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, bare);
    const Jid jid(text);
    const Jid b = jid.bareJid();
    QCOMPARE(b.str(), bare);
    QVERIFY(b.isBare());
    QVERIFY(b.bareEquals(jid));
    QCOMPARE(b == jid, jid.resource().isEmpty());
}

// The sign column is the expected sign of a.compare(b). Node, then domain, then resource decide,
// and a later part counts only if the earlier ones are equal.
void TestJid::comparison_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<int>("sign");
    QTest::addColumn<bool>("bareEqual");
    // The domains differ only in case, which is gone once the Jid is built, so the two are fully
    // equal.
    QTest::newRow("equal") << QByteArray("bob@example.com/pc") << QByteArray("bob@EXAMPLE.com/pc")
                           << 0 << true;
    // The nodes decide although the domains would give the opposite order.
    QTest::newRow("node first") << QByteArray("amy@z.com") << QByteArray("bob@a.com") << -1 << false;
    // A node that is the beginning of another comes first: "bo" before "bob", whatever the
    // domains.
    QTest::newRow("prefix node first") << QByteArray("bo@z.com") << QByteArray("bob@a.com") << -1
                                       << false;
    // Nodes compare by byte value, so "B" (0x42) comes before "b" (0x62).
    QTest::newRow("node case counts") << QByteArray("Bob@a.com") << QByteArray("bob@a.com") << -1
                                      << false;
    QTest::newRow("domain next") << QByteArray("bob@b.com") << QByteArray("bob@a.com") << 1
                                 << false;
    QTest::newRow("resource last") << QByteArray("bob@a.com/1") << QByteArray("bob@a.com/2") << -1
                                   << true;
    // A missing resource sorts before any resource, so a bare address precedes its full forms.
    QTest::newRow("no resource first") << QByteArray("bob@a.com") << QByteArray("bob@a.com/2")
                                       << -1 << true;
    // Bytes must compare as unsigned: 0xc3 is above "z" (0x7a), but as a signed char it would be
    // negative and come first.
    QTest::newRow("high bytes after ascii") << QByteArray("\xc3\xa9@a.com")
                                            << QByteArray("z@a.com") << 1 << false;
}

void TestJid::comparison()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(int, sign);
    QFETCH(bool, bareEqual);
    const Jid ja(a);
    const Jid jb(b);
    const int r = ja.compare(jb);
    // Only the sign of the result matters, so it is reduced to -1, 0 or 1: a result of -5 gives 0
    // - 1 = -1.
    QCOMPARE((r > 0) - (r < 0), sign);
    const int back = jb.compare(ja);
    // Swapping the operands must turn the sign round, or sorting by compare would not be reliable.
    QCOMPARE((back > 0) - (back < 0), -sign);
    // Equality must agree with the order: two Jids are equal exactly when compare gives 0.
    QCOMPARE(ja == jb, sign == 0);
    QCOMPARE(ja != jb, sign != 0);
    QCOMPARE(ja.bareEquals(jb), bareEqual);
}

QTEST_GUILESS_MAIN(TestJid)
#include "tst_jid.moc"
