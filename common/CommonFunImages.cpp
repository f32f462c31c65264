/*
 * Produces the pixmaps that need drawing or reshaping: stretched frames, the watermark tile,
 * icon-font glyphs, masked pictures and centred crops. The methods keep no state between calls and
 * mostly report failure through a null pixmap. The watermark differs: it goes to a PNG on disk
 * that later calls reuse, and the caller gets its path. The masked pictures are worked on at twice
 * the wanted size and shrunk last, which softens the hard edge of a one-bit mask.
 */
#include "common/CommonFun.h"

#include "common/DpiScaling.h"
#include "common/ThemeInfo.h"
#include "common/UserSettings.h"
#include "core/CLogManger.h"

#include <QBitmap>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <cmath>

namespace {

// Cut lines of a nine-part frame picture: x and y of 10 and 19.
constexpr int kPatchFirstCut = 10;
// The source bands are thus pixels 0 to 9, 10 to 18 and 19 to the end; only the nine-pixel middle
// is meant to stretch.
constexpr int kPatchSecondCut = 19;

// A relative path, so it is looked up from the working directory of the process.
const char kTopicMaskPicture[] = "Resources/images/Dynamic/topic_mask.png";

// Watermark pattern.
const char kWaterMarkFont[] = "Microsoft YaHei";
constexpr int kWaterMarkPixelSize = 14;
constexpr int kWaterMarkGap = 200;       // between the texts of one repeat
constexpr int kWaterMarkLineGap = 50;    // between rows
constexpr int kWaterMarkTextGap = 100;   // between the logo and the name
constexpr int kWaterMarkColumnOverlap = 90;
constexpr int kWaterMarkOddRowShift = 60;
constexpr double kWaterMarkAngle = 16.0; // degrees, rows rise to the right
// The same angle as kWaterMarkAngle; change both together, as the painter turns by degrees while
// the canvas and the cut are computed from radians.
const double kWaterMarkRadians = 16 * 3.14 / 180;
const char kDefaultWaterMarkColor[] = "#e8e9eb";

// Glyphs of getStateGlyph: rows by variant 0, 1, 2 and any other; columns by
// kind 0, 1, 2, 3, 4 and any other.
constexpr ushort kStateGlyphs[4][6] = {
    {0xE628, 0xE625, 0xE627, 0xE627, 0xE626, 0xE625},
    {0xE698, 0xE6A1, 0xE6A1, 0xE6A1, 0xE6A1, 0xE6A1},
    {0xE699, 0xE69E, 0xE69E, 0xE69E, 0xE69E, 0xE69E},
    {0xF624, 0xE62D, 0xE62D, 0xE62D, 0xE62D, 0xE62D},
};

// Rectangle from inclusive pixel bounds.
QRect cells(int left, int top, int right, int bottom)
{
    // Both corners belong to the rectangle, so its width is right - left + 1. A right bound below
    // the left one gives an invalid rectangle, which drawNinePatch relies on to skip empty bands.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

QPixmap CommonFun::drawNinePatch(QSize targetSize, const QPixmap &source)
{
    if (targetSize.isEmpty())
        return QPixmap();
    QPixmap frame(targetSize);
    // A new pixmap has undefined content, so it is cleared to transparent before anything is drawn
    // or returned.
    frame.fill(QColor(255, 255, 255, 0));
    if (source.isNull())
        return frame;

    const int w = targetSize.width();
    const int h = targetSize.height();
    const int sw = source.width();
    const int sh = source.height();
    // Places the right band so that it keeps its source width. A 30 pixel wide source on a 100
    // pixel wide target gives 89: columns 89 to 99 take source columns 19 to 29 unscaled, and the
    // middle fills 10 to 88.
    const int right = w - sw + kPatchSecondCut;  // first target column of the right band
    const int bottom = h - sh + kPatchSecondCut; // first target row of the bottom band
    const int c1 = kPatchFirstCut;
    const int c2 = kPatchSecondCut;

    // Source and target bounds of the three columns and the three rows.
    const int srcCols[3][2] = {{0, c1 - 1}, {c1, c2 - 1}, {c2, sw - 1}};
    const int dstCols[3][2] = {{0, c1 - 1}, {c1, right - 1}, {right, w - 1}};
    const int srcRows[3][2] = {{0, c1 - 1}, {c1, c2 - 1}, {c2, sh - 1}};
    const int dstRows[3][2] = {{0, c1 - 1}, {c1, bottom - 1}, {bottom, h - 1}};

    QPainter painter(&frame);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const QRect from = cells(srcCols[col][0], srcRows[row][0], srcCols[col][1], srcRows[row][1]);
            const QRect to = cells(dstCols[col][0], dstRows[row][0], dstCols[col][1], dstRows[row][1]);
            // Bands without pixels are skipped: a target of width 20 with a source of width 30
            // puts the right band at 9, which leaves the middle as 10 to 8. A source of 19 pixels
            // or less has no right band at all.
            if (from.isValid() && to.isValid())
                painter.drawPixmap(to, source, from);
        }
    }
    painter.end();
    return frame;
}

// Makes sure the watermark picture exists and hands back its location in path. The path is cleared
// only when there are no settings; after later failures it is set although no picture was
// produced, so callers must go by the return value.
bool CommonFun::createWaterMarkImage(const QString &suffixText, const QString &mainText, QString &path)
{
    const UserSettings *settings = getUserSettings();
    if (!settings) {
        path.clear();
        LOG_WARN << "CommonFun::createWaterMarkImage(),ERROR,no user settings\n";
        return false;
    }
    QString colour = getThemeInfo()->getWatermarkColor();
    if (colour.isEmpty())
        colour = QLatin1String(kDefaultWaterMarkColor);
    // User and colour form the file name, so each pair has its own picture and a new theme colour
    // leads to a new one. The texts are not part of it: an existing file is reused as it is.
    path = QFileInfo(settings->getMsgFileFolder() + QStringLiteral("/waterMark/") + getMyUserId()
                     + QLatin1Char('_') + colour + QStringLiteral(".png"))
               .absoluteFilePath();
    if (QFileInfo::exists(path))
        return true;
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return false;

    const QString logo = QObject::tr("pelmo");
    const QString name =
        suffixText.isEmpty() ? mainText : mainText + QLatin1Char('(') + suffixText + QLatin1Char(')');
    QFont font{QLatin1String(kWaterMarkFont)};
    font.setPixelSize(dpiScaleInt(kWaterMarkPixelSize));
    const QFontMetrics metrics(font);
    const int logoWidth = metrics.horizontalAdvance(logo);
    const int nameWidth = metrics.horizontalAdvance(name);
    // One repeat holds both texts and two gaps of 100, one between them and one before the next
    // repeat, which together make up the 200 of kWaterMarkGap.
    const int step = nameWidth + logoWidth + kWaterMarkGap;
    const int rowHeight = metrics.height() + kWaterMarkLineGap;

    const double c = std::cos(kWaterMarkRadians);
    const double s = std::sin(kWaterMarkRadians);
    const double t = std::tan(kWaterMarkRadians);
    const QRect available = screen->availableGeometry();
    const int screenWidth = available.width();
    const int screenHeight = available.height();
    // The canvas must be larger than the screen so that the slanted rows still cover a full screen
    // height after the cut. For 1920 by 1040 available pixels it becomes 1997 by 1590.
    const int pixWidth = int(screenWidth / c);
    const int pixHeight = int(t * screenWidth + screenHeight);
    QPixmap canvas(pixWidth, pixHeight);
    if (canvas.isNull())
        return false;
    canvas.fill(Qt::transparent);

    QPainter painter(&canvas);
    painter.setFont(font);
    painter.setPen(QColor(colour));
    QTransform transform;
    // The y axis points down, so a negative angle lifts the right end of the text.
    transform.rotate(-kWaterMarkAngle);
    painter.setWorldTransform(transform);
    const int rows = pixHeight / rowHeight;
    // Columns are counted with a narrower pitch than the step they are placed at, which yields
    // extra ones to make up for rows sliding left. The divisor is at least 110, since the step
    // already contains a gap of 200.
    const int cols = pixWidth / (step - kWaterMarkColumnOverlap);
    for (int r = 0; r < rows; ++r) {
        const int y = r * rowHeight;
        // In turned coordinates, lower rows would start further right on the canvas. Moving each
        // back by tan * y puts the starts of all even rows on one vertical line, at pixHeight * t
        // * s.
        const double shift = t * y;
        const int baseline = int(t * pixHeight + y);
        for (int k = 0; k < cols; ++k) {
            const int x = k * step;
            // Odd rows swap logo and name and start 60 further along, so equal texts do not stand
            // directly below each other.
            if (r % 2 == 1) {
                const int shifted = x + kWaterMarkOddRowShift;
                painter.drawText(int(shifted - shift), baseline, logo);
                painter.drawText(int(logoWidth + kWaterMarkTextGap + shifted - shift), baseline, name);
            } else {
                painter.drawText(int(x - shift), baseline, name);
                painter.drawText(int(nameWidth + kWaterMarkTextGap + x - shift), baseline, logo);
            }
        }
    }
    transform.rotate(kWaterMarkAngle);
    painter.setWorldTransform(transform);
    painter.end();

    // Cuts three repeats across and one screen height down. The left edge lies 3 pixels before the
    // line where even rows start; the top skips the strip that the slant adds, which is 550 pixels
    // in the 1920 by 1040 case. Changing the shift or baseline formula means changing this
    // rectangle too.
    const QRect tile(int(pixHeight * t * s) - 3, int(pixWidth * s), int(3 * step * c), screenHeight);
    // Saving does not create folders, so the waterMark folder has to exist beforehand.
    const bool saved = canvas.copy(tile).save(path, "PNG");
    if (!saved)
        LOG_WARN << "CommonFun::createWaterMarkImage(),ERROR,cannot save " << path << "\n";
    return saved;
}

QPixmap CommonFun::getIconFontPixmap(const QString &text, const QColor &colour, const QSize &size,
                                     int pixelSize)
{
    QImage image(size, QImage::Format_ARGB32);
    if (image.isNull())
        return QPixmap();
    // Image memory starts undefined; zero in this format is fully transparent, so only the glyph
    // remains visible.
    image.fill(0);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOver);
    QPen pen = painter.pen();
    pen.setColor(colour);
    painter.setPen(pen);
    QFont font = getIconFont();
    // Qt requires a pixel size above zero, hence the lower bound of 1.
    font.setPixelSize(qMax(1, dpiScaleInt(pixelSize)));
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignHCenter | Qt::AlignVCenter, text);
    painter.end();
    return QPixmap::fromImage(image);
}

QString CommonFun::getStateGlyph(int kind, int variant)
{
    const int row = variant >= 0 && variant <= 2 ? variant : 3;
    int col = kind >= 0 && kind <= 4 ? kind : 5;
    // Outside the first row only kind 0 has a glyph of its own. Kind 2 with variant 1 gives column
    // 1, 0xE6A1; kind 7 with variant 0 falls into the last column, 0xE625. No input can leave the
    // table.
    if (row != 0)
        col = kind == 0 ? 0 : 1;
    return QString(QChar(kStateGlyphs[row][col]));
}

QPixmap CommonFun::getTopicMaskPixmap(const QString &picturePath, int size)
{
    const QPixmap mask = QPixmap(QLatin1String(kTopicMaskPicture))
                             .scaled(2 * size, 2 * size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap picture =
        QPixmap(picturePath).scaled(mask.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (picture.isNull() || mask.isNull())
        return QPixmap();
    // A mask must have exactly the size of its pixmap. As the picture keeps its proportions, one
    // of another shape than the mask comes out smaller and stays unmasked: with an 80 by 80 mask,
    // a 100 by 50 picture becomes 80 by 40 and is returned as 40 by 20.
    if (picture.size() == mask.size())
        picture.setMask(QBitmap(mask));
    return picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QPixmap CommonFun::getCircularPixmap(const QString &picturePath, int size)
{
    if (size <= 0)
        return QPixmap();
    QBitmap mask(2 * size, 2 * size);
    // In a bitmap mask white hides and black shows, so the black ellipse is the part of the
    // picture that stays.
    mask.fill(Qt::white);
    QPainter painter(&mask);
    painter.setPen(Qt::NoPen);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setBrush(Qt::black);
    painter.drawEllipse(mask.rect());
    painter.end();

    // Proportions are given up here so that the picture has the size of the mask whatever its
    // shape; one that is not square is squeezed.
    QPixmap picture = QPixmap(picturePath).scaled(2 * size, 2 * size, Qt::IgnoreAspectRatio,
                                                  Qt::SmoothTransformation);
    if (picture.isNull())
        return QPixmap();
    picture.setMask(mask);
    return picture.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Trims a picture evenly around its centre. Only one that exceeds the target in both directions is
// scaled; one too large in a single direction just loses its margins, and a smaller one is
// returned unchanged, so the result may be smaller than the target.
QPixmap CommonFun::cropPixmapToSize(const QString &picturePath, const QSize &target)
{
    const int tw = target.width();
    const int th = target.height();
    // A target without area holds no picture (and would divide by zero).
    if (tw <= 0 || th <= 0)
        return QPixmap();
    QPixmap picture(picturePath);
    if (picture.isNull() || picture.width() == 0 || picture.height() == 0)
        return picture;

    const int w = picture.width();
    const int h = picture.height();
    if (w > tw && h > th) {
        // The width that matches the target's shape at full height; the cast keeps the ratio from
        // being an integer division. For a 100 by 100 target, 400 by 300 needs 300 and loses 50
        // pixels at each side, while 300 by 400 needs 400, so 50 rows go at top and bottom
        // instead.
        const int needW = int(h * (double(tw) / th));
        QPixmap cut;
        if (w > needW) {
            cut = picture.copy((w - needW) / 2, 0, needW, h);
        } else {
            const int needH = int(w * (double(th) / tw));
            cut = picture.copy(0, (h - needH) / 2, w, needH);
        }
        return cut.scaled(tw, th, Qt::KeepAspectRatio, Qt::FastTransformation);
    }
    if (w > tw)
        return picture.copy((w - tw) / 2, 0, tw, h);
    if (h > th)
        return picture.copy(0, (h - th) / 2, w, th);
    return picture;
}
