/*
 * Tests the theme record, the bubble geometry, the style sheet texts and the icon font against
 * exact expected values. Around each test function and each data row, init() builds a TestContext
 * and cleanup() destroys it, so a theme or font pointer set in one test does not reach the next.
 * Tests go through CommonFun, which works on the record held by the context, and look at
 * m_context->data() directly when they must see that record without causing it to be made.
 */
#include "common/CommonData.h"
#include "common/CommonFun.h"
#include "common/StyleConstants.h"
#include "common/ThemeInfo.h"
#include "tests/support/TestContext.h"

#include <QFont>
#include <QTemporaryDir>
#include <QtTest>

// Qt Test runs the private slots in declaration order, but treats init(), cleanup() and names
// ending in _data as helpers of the tests.
class TestTheme : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void defaultThemeIsMadeOnce();
    void greenDefaults_data();
    void greenDefaults();
    void bubbles();
    void bubblePadding_data();
    void bubblePadding();
    void setThemeCopiesIntoHeldRecord();
    void setThemeWithoutRecordChangesNothing();
    void hostThemeIsUsed();
    void colours_data();
    void colours();
    void styleConstants();
    void iconFont();

private:
    // Declared before m_context, so it is destroyed after it and the folder outlives the context
    // whose log path points into it.
    QTemporaryDir m_dir;
    std::unique_ptr<TestContext> m_context;
};

void TestTheme::init()
{
    m_context = std::make_unique<TestContext>(m_dir.filePath(QStringLiteral("theme.log")));
}

void TestTheme::cleanup()
{
    // Dropping the context here is what lets tests such as setThemeWithoutRecordChangesNothing()
    // begin with no theme record.
    m_context.reset();
}

void TestTheme::defaultThemeIsMadeOnce()
{
    // The context is asked directly because CommonFun::getThemeInfo() would make the record and
    // hide that none existed.
    QVERIFY(!m_context->data()->getThemeInfo());
    ThemeInfo *first = CommonFun::getThemeInfo();
    QVERIFY(first);
    QCOMPARE(m_context->data()->getThemeInfo(), first);
    // A second call must give the same pointer, since callers may keep it and compare it.
    QCOMPARE(CommonFun::getThemeInfo(), first);
}

void TestTheme::greenDefaults_data()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
    // Qt Test calls a _data function before init(), so m_context is empty at this point. The
    // record is copied by value and the rows store finished strings, so nothing in the table
    // depends on a record that lives in a context.
    const ThemeInfo t = *CommonFun::getThemeInfo();
    QTest::newRow("key") << t.getThemeKey() << "ThemeGreen";
    QTest::newRow("display name untranslated") << t.getDisplayName() << "ThemeGreen";
    QTest::newRow("accent") << t.getAccentColor() << "#33af56";
    QTest::newRow("watermark") << t.getWatermarkColor() << "#e8e9eb";
    QTest::newRow("color3") << t.getColor3() << "#eeeff1";
    QTest::newRow("color5") << t.getColor5() << "#eaeaea";
    QTest::newRow("color10") << t.getColor10() << "#ebfaeb";
    QTest::newRow("color16") << t.getColor16() << "#333333";
    QTest::newRow("color26") << t.getColor26() << "#e6513d";
    QTest::newRow("mention") << t.getMentionColor() << "#33af56";
    QTest::newRow("second name empty") << t.getSecondName() << "";
    QTest::newRow("extra text empty") << t.getExtraText6() << "";
    QTest::newRow("pin") << t.getPinImage() << "Resources/NewThemes/ThemeGreen/nail_on.png";
    // The preview picture comes from the ColorGreen folder, while the pin above and the resource
    // folder below use ThemeGreen.
    QTest::newRow("preview") << t.getPreviewImage() << "Resources/NewThemes/ColorGreen/bg_preview.png";
    QTest::newRow("folder") << t.getResourceFolder() << "ThemeGreen";
    // Style sheets are compared character by character, so the tab between the two rules is part
    // of the expected text.
    QTest::newRow("check box")
        << t.getCheckBoxStyle()
        << "QCheckBox{color:#333333;spacing: 10px;}\tQCheckBox::indicator{width: 16px;height: "
           "16px;}QCheckBox::indicator:unchecked{border-image: "
           "url(Resources/images/icon/btn_checkbox_normal.png);}";
    QTest::newRow("check box disabled")
        << t.getCheckBoxDisabledStyle()
        << "QCheckBox::indicator:disabled {border-image: "
           "url(Resources/images/icon/btn_checkbox_disable.png);color:#333333;}";
    // The font name is not ASCII, so the literal is decoded explicitly as UTF-8. The tab before
    // the last brace counts here too.
    QTest::newRow("radio")
        << t.getRadioButtonStyle()
        << QString::fromUtf8("QRadioButton{font: 12px '微软雅黑';color:#333333;}QRadioButton::"
                             "indicator{width: 16px;height: 16px;}QRadioButton::indicator:"
                             "unchecked{border-image: url(Resources/images/icon/btn_radio_normal"
                             ".png);\t}");
    QTest::newRow("radio checked hover")
        << t.getRadioButtonCheckedHoverStyle()
        << "QRadioButton::indicator:checked:hover{border-image: "
           "url(Resources/images/icon/btn_radio_pressed_hover.png);}";
    // Both columns hold QString, so glyphs and numbers are converted to text before they are
    // streamed; a value of another type would not match its column.
    QTest::newRow("glyph 1") << QString(t.getIconGlyph1()) << QString(QChar(0xE603));
    QTest::newRow("glyph 8") << QString(t.getIconGlyph8()) << QString(QChar(0xF610));
    QTest::newRow("flag 2") << QString::number(t.getFlag2()) << "0";
}

void TestTheme::greenDefaults()
{
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
}

// The four numbers at the end of a bubble's file name become its border widths in the style sheet
// order top, right, bottom, left. For example, "_22_3_3_9.png" gives the slices "22 3 3 9" and the
// widths "22px 3px 3px 9px".
void TestTheme::bubbles()
{
    const ThemeInfo *t = CommonFun::getThemeInfo();
    QCOMPARE(t->getLeftBubbleBorderImage(),
             QStringLiteral("url(images/Bubbles/bg_chat_bubble_default_left_22_3_3_9.png) 22 3 3 9 "
                            "fill stretch stretch"));
    QCOMPARE(t->getLeftBubbleBorderWidths(), QStringLiteral("22px 3px 3px 9px"));
    QCOMPARE(t->getRightBubbleBorderWidths(), QStringLiteral("22px 9px 3px 3px"));
    QVERIFY(t->getLeftBubblePadding().isEmpty());

    ThemeInfo other;
    // The folder part contains a slash and a dot, which must not disturb reading 1, 2, 3 and 4
    // from the end of the name.
    other.setRightBubbleImage(QStringLiteral("a/b.c/bubble_1_2_3_4.png"));
    QCOMPARE(other.getRightBubbleBorderImage(),
             QStringLiteral("url(a/b.c/bubble_1_2_3_4.png) 1 2 3 4 fill stretch stretch"));
    // A name without four slice widths leaves the bubble as it was.
    other.setRightBubbleImage(QStringLiteral("plain.png"));
    QCOMPARE(other.getRightBubbleBorderWidths(), QStringLiteral("1px 2px 3px 4px"));
}

// The padding read back is the requested padding minus the bubble's border width on the same side.
// Left, with borders 22 3 3 9: 30-22=8, 12-3=9, 10-3=7, 15-9=6. Right, with borders 22 9 3 3: 8,
// 12-9=3, 7, 15-3=12.
void TestTheme::bubblePadding_data()
{
    QTest::addColumn<bool>("left");
    QTest::addColumn<QString>("padding");
    QTest::addColumn<QString>("expected");
    QTest::newRow("left") << true << "30px 12px 10px 15px" << "8px 9px 7px 6px";
    QTest::newRow("right") << false << "30px 12px 10px 15px" << "8px 3px 7px 12px";
    // The difference is not clamped at zero, so a padding of 0 gives the negated border widths.
    QTest::newRow("smaller than the border") << true << "0px 0px 0px 0px" << "-22px -3px -3px -9px";
    QTest::newRow("three values keep it empty") << true << "1px 2px 3px" << "";
}

void TestTheme::bubblePadding()
{
    QFETCH(bool, left);
    QFETCH(QString, padding);
    QFETCH(QString, expected);
    // The default record is used because its bubble images supply the border widths that are
    // subtracted. Each row gets a new one through init().
    ThemeInfo *t = CommonFun::getThemeInfo();
    if (left) {
        t->setLeftBubblePadding(padding);
        QCOMPARE(t->getLeftBubblePadding(), expected);
    } else {
        t->setRightBubblePadding(padding);
        QCOMPARE(t->getRightBubblePadding(), expected);
    }
}

// setThemeInfo() assigns into the record already held and does not replace the pointer, so a
// pointer fetched earlier stays valid and shows the new theme.
void TestTheme::setThemeCopiesIntoHeldRecord()
{
    ThemeInfo *held = CommonFun::getThemeInfo();
    // A copy by value, so the edits below do not show in the held record until setThemeInfo() is
    // called.
    ThemeInfo blue = *held;
    blue.setThemeKey(QStringLiteral("ThemeBlue"));
    blue.setAccentColor(StyleConstants::colorBlue());
    QCOMPARE(blue.setIconGlyph3(QChar(0xE700)), QChar(0xE700));
    CommonFun::setThemeInfo(blue);
    QCOMPARE(CommonFun::getThemeInfo(), held);
    QCOMPARE(held->getThemeKey(), QStringLiteral("ThemeBlue"));
    QCOMPARE(held->getAccentColor(), QStringLiteral("#4290f4"));
    QCOMPARE(held->getIconGlyph3(), QChar(0xE700));
    // This colour was not changed in the copy, so it still has the green default after the
    // assignment.
    QCOMPARE(held->getColor3(), QStringLiteral("#eeeff1"));
}

// With no record held, setThemeInfo() drops the theme it is given. A caller must have fetched the
// record once before a new theme can take effect; the next fetch makes the green default.
void TestTheme::setThemeWithoutRecordChangesNothing()
{
    ThemeInfo blue;
    blue.setThemeKey(QStringLiteral("ThemeBlue"));
    CommonFun::setThemeInfo(blue);
    QVERIFY(!m_context->data()->getThemeInfo());
    QCOMPARE(CommonFun::getThemeInfo()->getThemeKey(), QStringLiteral("ThemeGreen"));
}

// A record supplied by the host is handed out as it is. Fields the host left unset stay empty or
// zero and are not filled from the green theme.
void TestTheme::hostThemeIsUsed()
{
    ThemeInfo host;
    host.setThemeKey(QStringLiteral("ThemeRed"));
    m_context->data()->setThemeInfo(&host);
    QCOMPARE(CommonFun::getThemeInfo(), &host);
    QVERIFY(host.getColor3().isEmpty());
    QCOMPARE(host.getIconGlyph1(), QChar(0));
    // The record lives on this function's stack and cleanup() runs after the function has
    // returned, so the context must let go of the pointer first.
    m_context->data()->setThemeInfo(nullptr);
}

// The text has no leading '#'. Red, green and blue come from the first three pairs and alpha from
// the last two characters, so in "33af56" the pair 56 serves as both blue and alpha. Empty text
// gives opaque black, and a pair that is not hexadecimal counts as 0 without spoiling the others.
void TestTheme::colours_data()
{
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("eight digits") << "33af5680" << QColor(0x33, 0xaf, 0x56, 0x80);
    QTest::newRow("six digits: alpha from the last two") << "33af56" << QColor(0x33, 0xaf, 0x56, 0x56);
    QTest::newRow("empty") << "" << QColor(0, 0, 0, 255);
    QTest::newRow("not hexadecimal") << "zz00ffff" << QColor(0, 0, 0xff, 0xff);
}

void TestTheme::colours()
{
    QFETCH(QString, hex);
    QFETCH(QColor, colour);
    QCOMPARE(ThemeInfo::colorFromHex(hex), colour);
}

void TestTheme::styleConstants()
{
    QCOMPARE(StyleConstants::colorThemeGreen(), QStringLiteral("#33af56"));
    QCOMPARE(StyleConstants::colorSilver(), QStringLiteral("#c8c8c8"));
    QCOMPARE(StyleConstants::menuItemStyle(),
             QStringLiteral("QMenu::item{color:#333333;height:30px; padding-left:%2px;padding-right:20px;}"));
    // The template still holds one marker, %2, for the left padding. QString::arg() fills the
    // lowest numbered marker present, so a single arg(12) is enough.
    QCOMPARE(StyleConstants::menuItemStyle().arg(12),
             QStringLiteral("QMenu::item{color:#333333;height:30px; padding-left:12px;padding-right:20px;}"));
    QCOMPARE(StyleConstants::menuStyle(),
             QStringLiteral("QMenu{max-width:300px;border-radius:2px;background-color:#ffffff;border: "
                            "1px solid #e0e0e0;padding-top:5px;font-size:14px;color:#333333;}"));
    QCOMPARE(StyleConstants::menuItemSelectedStyle(),
             QStringLiteral("QMenu::item:selected{background: #e0e0e0;color:#333333;}"));
    QCOMPARE(StyleConstants::menuItemDisabledStyle(), QStringLiteral("QMenu::item:disabled{color:#c8c8c8;}"));
    QCOMPARE(StyleConstants::menuNonExclusiveIndicatorStyle(),
             QStringLiteral("QMenu::indicator:non-exclusive:checked {margin-left:10px;width:15;height:15;"
                            "border-image:url(Resources/images/CommonCtrls/tvim_list_ic_selected.png);}"));
    // The offscreen screen is 96 DPI: the scroll bars keep their sizes.
    QVERIFY(StyleConstants::scrollBarStyle().startsWith(
        QStringLiteral("QScrollBar:vertical{border: 0px;width: 6px;margin: 0px 0 0px 0;")));
    // Unlike colorFromHex() in colours(), this call takes the '#': 0x33 is 51, 0xaf is 175 and
    // 0x56 is 86.
    QCOMPARE(ThemeInfo::hexToRgbText(QStringLiteral("#33af56")), QStringLiteral("51,175,86"));
}

void TestTheme::iconFont()
{
    // The font file is not in the working folder: a default font, 12 pixels.
    const QFont font = CommonFun::getIconFont();
    QCOMPARE(font.pixelSize(), 12);
    QCOMPARE(font.styleStrategy(), QFont::PreferAntialias);

    // A font set by the host takes precedence over the default one. Just the pixel size is
    // compared, so the family need not be installed.
    QFont hostFont(QStringLiteral("DejaVu Sans"));
    hostFont.setPixelSize(20);
    m_context->data()->setIconFont(&hostFont);
    QCOMPARE(CommonFun::getIconFont().pixelSize(), 20);
    // Cleared before hostFont goes out of scope, as the context keeps a pointer to it.
    m_context->data()->setIconFont(nullptr);
}

// QTEST_MAIN creates a GUI application object, which QFont needs. The moc output is included below
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
