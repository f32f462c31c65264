#include "tests/support/SaveWorker.h"

#include "store/ThreadManager.h"

#include <QCoreApplication>
#include <QEvent>

void SaveWorker::settle()
{
    ThreadManager::waitForHandedOver();
    // The reports are queued calls posted to this thread by now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}
