#include "fuzz/support/FuzzApp.h"

#include <QApplication>
#include <QtGlobal>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &)
{
}

} // namespace

void FuzzApp::start(int *argc, char ***argv)
{
    if (QCoreApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quiet);
    // QApplication keeps the references: both live as long as the process.
    new QApplication(*argc, *argv);
}
