#ifndef PARLIX_DPISCALING_H
#define PARLIX_DPISCALING_H

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

// One UI scale factor for everything measured in pixels: pictures, style
// sheets and layouts are designed for 96 DPI and multiplied by it. The factor
// is taken from the screen DPI on first use and kept for the process; it is
// process-wide and unguarded, for the GUI thread only.

// The largest widget size (Qt's QWIDGETSIZE_MAX).
constexpr int kDpiWidgetSizeMax = 16777215;

// Works out the factor from the screen DPI and stores it (does not mark it
// computed).
double dpiScale();
double dpiScaleFactor();
// True when the stored factor is above 1.0; never computes it.
bool isDpiScaled();
int dpiScaleInt(int value);
int dpiUnscaleInt(int value);
qreal dpiScaleReal(qreal value);
QPoint dpiScalePoint(QPoint point);
QMargins dpiScaleMargins(QMargins margins);
QSize dpiScaleSize(QSize size);
QRect dpiScaleRect(QRect rect);
QString dpiScaleStyleSheet(QString styleSheet);
void dpiScaleWidget(QWidget *widget);

// The factor for a screen of the given DPI.
double dpiFactorForDpi(int dpi);
// Test seam: sets the screen DPI override (0 reads the screen again) and
// drops the stored factor, so the next scaling operation computes it anew.
void dpiSetScreenDpiOverride(int dpi);

#endif
