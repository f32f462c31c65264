/*
 * Checks the scroll-bar style sheets for a factor of 1.5. The screen override in initTestCase()
 * has to come before the first call of a style getter, since that call fixes the text for the rest
 * of the program. Each data row then looks for one scaled piece in the grey or the transparent
 * style.
 */
#include "common/DpiScaling.h"
#include "common/StyleConstants.h"

#include <QtTest>

// The scroll-bar styles are scaled once, when first built; this program
// builds them on a 144-DPI screen.
class TestDpiLoad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void scrollBarStyles_data();
    void scrollBarStyles();
    void builtOnce();
};

void TestDpiLoad::initTestCase()
{
    dpiSetScreenDpiOverride(144);
}

void TestDpiLoad::scrollBarStyles_data()
{
    QTest::addColumn<bool>("transparent");
    QTest::addColumn<QString>("piece");
    // Pieces that both styles must contain; a radius of 4px is 3px times 1.5, or 4.5, with the
    // fraction dropped.
    const QStringList both = {
        "width: 9px",      "min-height: 60px", "border-radius:4px", "border: 0px",
        "margin: 0px 0 0px 0", "background-color:#e0e0e0",
        "QScrollBar::handle:vertical:hover{background-color:#7c7c7c;border-radius:4px;width: 9px;"
        "min-height: 60px;}",
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical{background: transparent;}",
    };
    for (const QString &piece : both) {
        QTest::newRow(qPrintable("grey " + piece)) << false << piece;
        QTest::newRow(qPrintable("transparent " + piece)) << true << piece;
    }
    QTest::newRow("grey handle") << false << "QScrollBar::handle:vertical{background-color: #999999;";
    QTest::newRow("transparent handle") << true << "QScrollBar::handle:vertical{background: transparent;";
    QTest::newRow("transparent hover margin") << true << "margin: 0px 0 18px 0;";
}

void TestDpiLoad::scrollBarStyles()
{
    QFETCH(bool, transparent);
    QFETCH(QString, piece);
    const QString &style = transparent ? StyleConstants::scrollBarTransparentStyle()
                                       : StyleConstants::scrollBarStyle();
    QVERIFY2(style.contains(piece), qPrintable(style));
    // A width of 6px becomes 9px at this factor, so any 6px left over means that a part was not
    // scaled.
    QVERIFY(!style.contains(QLatin1String("6px")));
}

void TestDpiLoad::builtOnce()
{
    const QString before = StyleConstants::scrollBarStyle();
    dpiSetScreenDpiOverride(96);
    QCOMPARE(StyleConstants::scrollBarStyle(), before);
    // Equal addresses show that the getter returns a reference to one stored string and builds no
    // new one.
    QCOMPARE(&StyleConstants::scrollBarStyle(), &StyleConstants::scrollBarStyle());
}

QTEST_MAIN(TestDpiLoad)
#include "tst_dpiload.moc"
