/*
 * Exercises the queue between callers of addLog() and the thread that takes items from it: the
 * order in which lines reach the file, stopping while idle, through the destructor or before the
 * start, and counting when no writer is set. The tests poll takenCount() because items are taken
 * on the other thread, at its own pace.
 */
#include "core/CLogThread.h"
#include "core/CLogWriter.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

class TestLogThread : public QObject
{
    Q_OBJECT
private slots:
    void writesInOrder();
    void stopEndsIdleWait();
    void destroyingStopsThread();
    void stopBeforeStartReturnsAtOnce();
    void itemsWithoutWriterAreCounted();
};

void TestLogThread::writesInOrder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.txt"));
    // Declared before the thread, so it is destroyed after it and the pointer the thread holds
    // stays valid until the thread is gone.
    CLogWriter writer(path);
    CLogThread thread;
    thread.setWriter(&writer);
    QCOMPARE(thread.writer(), &writer);
    thread.start();
    for (int i = 0; i < 250; ++i)
        thread.addLog(LogItem{3, QStringLiteral("L"), QString::number(i)});
    QTRY_COMPARE_WITH_TIMEOUT(thread.takenCount(), quint64(250), 10000);
    writer.flush();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 250);
    // The number in each line must match its position, so a lost, doubled or swapped line fails:
    // lines[7] has to end in "]: 7".
    for (int i = 0; i < lines.size(); ++i)
        QVERIFY(lines[i].endsWith(QStringLiteral("]: ") + QString::number(i)));
}

void TestLogThread::stopEndsIdleWait()
{
    CLogThread thread;
    thread.start();
    QTRY_VERIFY_WITH_TIMEOUT(thread.isRunning(), 5000); // then it waits on the empty queue
    thread.stop();
    QVERIFY(thread.wait(5000));
}

void TestLogThread::destroyingStopsThread()
{
    auto *thread = new CLogThread;
    thread->start();
    thread->addLog(3, QStringLiteral("L"), QStringLiteral("x"));
    QElapsedTimer timer;
    timer.start();
    delete thread; // must stop and wait, not leave a running thread behind
    QVERIFY(timer.elapsed() < 5000);
}

void TestLogThread::stopBeforeStartReturnsAtOnce()
{
    CLogThread thread;
    thread.addLog(3, QStringLiteral("L"), QStringLiteral("never written"));
    // A stop requested before start() still counts: the thread ends without taking the queued
    // item, so takenCount() stays 0.
    thread.stop();
    thread.start();
    QVERIFY(thread.wait(5000));
    QCOMPARE(thread.takenCount(), quint64(0));
}

void TestLogThread::itemsWithoutWriterAreCounted()
{
    CLogThread thread;
    thread.start();
    for (int i = 0; i < 120; ++i)
        thread.addLog(2, QString(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(thread.takenCount(), quint64(120), 10000);
}

QTEST_GUILESS_MAIN(TestLogThread)
#include "tst_logthread.moc"
