#include "common/CommonFun.h"

#include "common/DpiScaling.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {
// Pixels of a window that stay on the screen at its left and top edges.
constexpr int kScreenEdgeKeep = 10;
} // namespace

void CommonFun::scaleWidgetFont(QWidget *widget)
{
    if (!widget)
        return;
    QFont font = widget->font();
    if (font.pointSize() <= 0) // a font set in pixels has no point size to scale
        return;
    font.setPointSize(dpiScaleInt(font.pointSize()));
    widget->setFont(font);
}

QPoint CommonFun::clampToScreen(QPoint position, QRect windowRect)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return position;
    const QRect available = screen->availableGeometry();
    int x = position.x();
    int y = position.y();
    if (windowRect.width() + x < kScreenEdgeKeep)
        x = kScreenEdgeKeep - windowRect.width();
    x = qMin(x, available.width() - kScreenEdgeKeep);
    if (windowRect.height() + y < kScreenEdgeKeep)
        y = kScreenEdgeKeep - windowRect.height();
    y = qMin(y, available.height() - kScreenEdgeKeep);
    return QPoint(x, y);
}

QWidget *CommonFun::topLevelWidget(QWidget *widget)
{
    if (!widget)
        return nullptr;
    while (QWidget *parent = widget->parentWidget())
        widget = parent;
    return widget;
}
