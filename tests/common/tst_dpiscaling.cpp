/*
 * Checks the scaling of numbers, geometry, style sheets and widget trees for a given screen DPI. A
 * test sets the DPI with dpiSetScreenDpiOverride() and then calls the scaling functions, which
 * share one stored factor. Because that factor outlives a test, cleanup() sets the override back
 * to 0, which means the real screen. The tests also cover the font, top-level and screen-clamping
 * helpers of CommonFun.
 */
#include "common/CommonFun.h"
#include "common/DpiScaling.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>
#include <QtTest>

class TestDpiScaling : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void factorSteps_data();
    void factorSteps();
    void directComputationStoresFactor();
    void unscaledScreenLeavesEverything();
    void styleSheet_data();
    void styleSheet();
    void numbersAndSizes();
    void widgetTree();
    void fontAndWindows();
    void cleanup();
};

void TestDpiScaling::initTestCase()
{
    // Nothing has scaled yet: the initial factor, not computed.
    QVERIFY(!isDpiScaled());
}

void TestDpiScaling::factorSteps_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<double>("factor");
    // The factor moves in steps and is not proportional: 143 DPI still gives 1.2, and 144 gives
    // 1.5. Below 120 nothing is scaled, and from 384 on the factor stays at 4.0.
    const QList<QPair<int, double>> rows = {
        {72, 1.0},  {96, 1.0},  {115, 1.0}, {120, 1.2}, {143, 1.2}, {144, 1.5}, {191, 1.5},
        {192, 2.0}, {240, 2.5}, {288, 3.0}, {336, 3.5}, {383, 3.5}, {384, 4.0}, {600, 4.0},
    };
    for (const auto &row : rows)
        QTest::newRow(qPrintable(QString::number(row.first))) << row.first << row.second;
}

void TestDpiScaling::factorSteps()
{
    QFETCH(int, dpi);
    QFETCH(double, factor);
    QCOMPARE(dpiFactorForDpi(dpi), factor);
    dpiSetScreenDpiOverride(dpi);
    QCOMPARE(dpiScaleFactor(), factor);
    // A factor of exactly 1.0 counts as not scaled.
    QCOMPARE(isDpiScaled(), factor > 1.0);
}

void TestDpiScaling::directComputationStoresFactor()
{
    dpiSetScreenDpiOverride(192);
    // No scaling function has run since the override, so this call has to compute the factor that
    // the following lines use.
    QCOMPARE(dpiScale(), 2.0);
    QVERIFY(isDpiScaled());
    QCOMPARE(dpiScaleInt(10), 20);
    // Once computed, the factor stays whatever the screen says later.
    QCOMPARE(dpiScaleInt(3), 6);
}

void TestDpiScaling::unscaledScreenLeavesEverything()
{
    dpiSetScreenDpiOverride(0); // the offscreen screen: 96 DPI
    QCOMPARE(dpiScaleFactor(), 1.0);
    QCOMPARE(dpiScaleInt(7), 7);
    QCOMPARE(dpiUnscaleInt(7), 7);
    QCOMPARE(dpiScaleReal(2.5), 2.5);
    QCOMPARE(dpiScalePoint(QPoint(3, 5)), QPoint(3, 5));
    QCOMPARE(dpiScaleMargins(QMargins(1, 2, 3, 4)), QMargins(1, 2, 3, 4));
    QCOMPARE(dpiScaleSize(QSize(7, 9)), QSize(7, 9));
    QCOMPARE(dpiScaleRect(QRect(1, 2, 7, 9)), QRect(1, 2, 7, 9));
    const QString sheet = QStringLiteral("QLabel{font: 10pt; width: 6px;}");
    QCOMPARE(dpiScaleStyleSheet(sheet), sheet);
}

void TestDpiScaling::styleSheet_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("expected");
    QTest::newRow("width") << 144 << "width: 6px" << "width: 9px";
    QTest::newRow("radius truncated") << 144 << "border-radius:3px" << "border-radius:4px";
    // A zero without a unit stays as it is, and 0px stays 0px.
    QTest::newRow("zero px") << 144 << "margin: 0px 0 0px 0;" << "margin: 0px 0 0px 0;";
    // The digits of a colour have no px after them and must pass unchanged.
    QTest::newRow("colour") << 144 << "color:#999999;width:2px" << "color:#999999;width:3px";
    // 10pt is 13.33 pixels at 96 DPI; doubled and without the fraction this gives 26px.
    QTest::newRow("points to pixels") << 192 << "font: 10pt;width:1px" << "font: 26px;width:2px";
    // The p must be lower case for a match, while the case of the x does not matter, as the next
    // row shows.
    QTest::newRow("upper P not scaled") << 192 << "a:12Px;b:12PX;" << "a:12Px;b:12PX;";
    QTest::newRow("upper X scaled") << 192 << "a:12pX;" << "a:24px;";
    // The match looks only at digits followed by px, so file names in a sheet are changed too.
    QTest::newRow("number in a file name") << 192 << "url(icon_16px.png)" << "url(icon_32px.png)";
    // Only the digits right before px are taken as the number: 5 becomes 10 and the "1." before it
    // stays.
    QTest::newRow("decimal") << 192 << "width:1.5px" << "width:1.10px";
    // Points are converted only in a sheet that also contains px; compare the row above with 10pt
    // and 1px.
    QTest::newRow("points without px") << 192 << "font: 10pt;" << "font: 10pt;";
    QTest::newRow("empty") << 192 << "" << "";
    QTest::newRow("trailing number") << 144 << "width:4px;z:12" << "width:6px;z:12";
    // Arabic-Indic digits are matched as digits but give the value 0.
    QTest::newRow("other digits") << 192 << QString::fromUtf8("w:\u0661\u0662px;h:1px")
                                   << "w:0px;h:2px";
}

void TestDpiScaling::styleSheet()
{
    QFETCH(int, dpi);
    QFETCH(QString, sheet);
    QFETCH(QString, expected);
    dpiSetScreenDpiOverride(dpi);
    QCOMPARE(dpiScaleStyleSheet(sheet), expected);
}

void TestDpiScaling::numbersAndSizes()
{
    dpiSetScreenDpiOverride(144);
    QCOMPARE(dpiScaleInt(7), 10);
    // Going there and back loses a step: 7 gives 10.5, cut to 10, and 10 / 1.5 gives 6.67, cut to
    // 6.
    QCOMPARE(dpiUnscaleInt(dpiScaleInt(7)), 6);
    // The fraction is cut towards zero, so -4.5 becomes -4 and not -5.
    QCOMPARE(dpiScaleInt(-3), -4);
    QCOMPARE(dpiScaleReal(2.0), 3.0);
    QCOMPARE(dpiScalePoint(QPoint(2, 3)), QPoint(3, 4));
    QCOMPARE(dpiScaleMargins(QMargins(2, 3, 4, 5)), QMargins(3, 4, 6, 7));
    // The widget size maximum means "no limit" and is kept for each dimension on its own, so here
    // only the height grows.
    QCOMPARE(dpiScaleSize(QSize(kDpiWidgetSizeMax, 30)), QSize(kDpiWidgetSizeMax, 45));
    QCOMPARE(dpiScaleSize(QSize(kDpiWidgetSizeMax, kDpiWidgetSizeMax)),
             QSize(kDpiWidgetSizeMax, kDpiWidgetSizeMax));
    QCOMPARE(dpiScaleSize(QSize(3, 5)), QSize(5, 8)); // 4.5 and 7.5 round up
    // Only the size of a rectangle is scaled; its position stays at 5, 6.
    QCOMPARE(dpiScaleRect(QRect(5, 6, 10, 20)), QRect(5, 6, 15, 30));
}

// Builds a tree with named, unnamed and qt_ children to show which ones dpiScaleWidget() reaches.
// Named children are scaled at any depth, while an unnamed child or one whose name starts with qt_
// is left alone.
void TestDpiScaling::widgetTree()
{
    dpiSetScreenDpiOverride(192);
    QWidget root;
    auto *layout = new QHBoxLayout(&root);
    layout->setContentsMargins(1, 2, 3, 4);
    layout->setSpacing(5);
    root.setMinimumSize(10, 20);
    root.setStyleSheet(QStringLiteral("QWidget{border: 1px solid red;}"));
    auto *named = new QLabel(&root);
    named->setObjectName(QStringLiteral("title"));
    named->setMinimumSize(4, 4);
    auto *grandChild = new QWidget(named);
    grandChild->setObjectName(QStringLiteral("inner"));
    grandChild->setMinimumSize(3, 3);
    auto *unnamed = new QWidget(&root);
    unnamed->setMinimumSize(4, 4);
    // Has a name, but its parent has none: the walk stops at the unnamed widget, so this one is
    // not reached.
    auto *underUnnamed = new QWidget(unnamed);
    underUnnamed->setObjectName(QStringLiteral("hidden"));
    underUnnamed->setMinimumSize(4, 4);
    auto *internal = new QWidget(&root);
    internal->setObjectName(QStringLiteral("qt_internal"));
    internal->setMinimumSize(4, 4);

    dpiScaleWidget(&root);
    QCOMPARE(layout->contentsMargins(), QMargins(2, 4, 6, 8));
    QCOMPARE(layout->spacing(), 10);
    QCOMPARE(root.minimumSize(), QSize(20, 40));
    // The root never had a maximum set, and the default must not be multiplied.
    QCOMPARE(root.maximumSize(), QSize(kDpiWidgetSizeMax, kDpiWidgetSizeMax));
    QCOMPARE(root.styleSheet(), QStringLiteral("QWidget{border: 2px solid red;}"));
    QCOMPARE(named->minimumSize(), QSize(8, 8));
    QCOMPARE(grandChild->minimumSize(), QSize(6, 6));
    QCOMPARE(unnamed->minimumSize(), QSize(4, 4));
    QCOMPARE(underUnnamed->minimumSize(), QSize(4, 4));
    QCOMPARE(internal->minimumSize(), QSize(4, 4));

    dpiScaleWidget(&root); // twice scales twice
    QCOMPARE(root.minimumSize(), QSize(40, 80));
    dpiScaleWidget(nullptr);
}

void TestDpiScaling::fontAndWindows()
{
    dpiSetScreenDpiOverride(144);
    QWidget root;
    QFont font = root.font();
    font.setPointSize(10);
    root.setFont(font);
    CommonFun::scaleWidgetFont(&root);
    QCOMPARE(root.font().pointSize(), 15);
    // Setting a pixel size makes pointSize() return -1, which must not be scaled as if it were a
    // size.
    font.setPixelSize(12); // no point size: left alone
    root.setFont(font);
    CommonFun::scaleWidgetFont(&root);
    QCOMPARE(root.font().pixelSize(), 12);
    CommonFun::scaleWidgetFont(nullptr);

    auto *child = new QWidget(&root);
    auto *grandChild = new QWidget(child);
    QCOMPARE(CommonFun::topLevelWidget(grandChild), &root);
    QCOMPARE(CommonFun::topLevelWidget(&root), &root);
    QCOMPARE(CommonFun::topLevelWidget(nullptr), static_cast<QWidget *>(nullptr));

    // The offscreen screen is 800 x 600.
    const QRect window(0, 0, 300, 200);
    QCOMPARE(CommonFun::clampToScreen(QPoint(100, 50), window), QPoint(100, 50));
    // At least 10 pixels of the window stay on the screen: -300 + 10 gives -290 and -200 + 10
    // gives -190.
    QCOMPARE(CommonFun::clampToScreen(QPoint(-400, -300), window), QPoint(-290, -190));
    // At the far side the limits are 800 - 10 and 600 - 10.
    QCOMPARE(CommonFun::clampToScreen(QPoint(900, 700), window), QPoint(790, 590));
}

void TestDpiScaling::cleanup()
{
    dpiSetScreenDpiOverride(0);
}

QTEST_MAIN(TestDpiScaling)
#include "tst_dpiscaling.moc"
