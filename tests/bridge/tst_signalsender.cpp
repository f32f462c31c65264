/*
 * Pins down the signal interface of the ParlixSignalSender singleton as the meta-object system
 * sees it. signalOrder() checks the normalised signature at each position, and
 * nothingElseInTheMetaObject() checks that no further methods or properties follow, so the two
 * together fix the full list. Adding, removing or moving a signal, or changing a parameter type,
 * therefore needs a matching change here. The last test checks that emitted signals reach
 * connected receivers with their arguments.
 */
#include "bridge/ParlixSignalSender.h"

#include <QMetaMethod>
#include <QSignalSpy>
#include <QtTest>

class TestSignalSender : public QObject
{
    Q_OBJECT
private slots:
    void singleton();
    void signalOrder_data();
    void signalOrder();
    void nothingElseInTheMetaObject();
    void emitsToConnectedObjects();
};

// Two calls must give the same object, and its class name must be that of the sender itself and
// not of a subclass.
void TestSignalSender::singleton()
{
    QCOMPARE(ParlixSignalSender::instance(), ParlixSignalSender::instance());
    QCOMPARE(ParlixSignalSender::instance()->metaObject()->className(), "ParlixSignalSender");
}

// The position in the list is the expected index relative to the class's own first method.
// Inserting an entry shifts the rows after it, so the list must follow the declaration order.
void TestSignalSender::signalOrder_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("signature");
    // The texts are in the normalised form moc stores: no spaces, and const references reduced to
    // plain types. A non-const reference such as MessageData& keeps its ampersand.
    const QList<QByteArray> signatures = {
        "signal_isConnected(bool)",
        "signal_MyUnconfirmedResultReceived(QMap<QString,QStringList>,QMap<QString,QString>)",
        "signal_labelrequest(QString,QString)",
        "signal_openMucDialog(QString,QString,QString)",
        "signal_addordeleteRoomFriend(bool,QString,FriendData)",
        "signal_chatmucSubjectChanged(QString,QString)",
        "signal_MucChatIsComposing(QString,QString,bool)",
        "signal_MucChatMsgReceive(MessageData)",
        "signal_ReceiveFiletransferInvite(FileTransferData*)",
        "signal_sendFile(QString,FileTransferData*)",
        "signal_sendOfflineFile(CHttpFunNew*,OfflineFileData)",
        "signal_offlineFileMsgRevc(MessageData)",
        "signal_mCancelOnlineFile(QString,QString,QString,QString)",
        "signal_UpdateFriendPresence(QString)",
        "signal_addFriend(QString)",
        "signal_updateFriend(QString)",
        "signal_IsPaused(QString)",
        "signal_friendVcardInfo(QString,VcardInfo)",
        "signal_myProfileRecv()",
        "signal_messageReceived(MessageData&)",
        "signal_mProgress(QString,qlonglong,qlonglong)",
        "signal_fileTransSucced(FileTransferData&)",
        "signal_DownLoadDone(QString,bool)",
        "signal_UpLoadDone(QString,bool)",
        "signal_mfileError(QString,FileTransferData::Error)",
        "signal_ConfirmedResultByJidReceived(QString,QMap<QString,QString>)",
        "signal_MyConfirmedResultReceived(QMap<QString,QString>)",
        "signal_loadpicture(QString,QString,QString,QString)",
        "signal_registerHotKey(int,QString,QString)",
        "signal_labelChanged()",
        "signal_updateMucFrd(FriendData)",
        "signal_stopFileTransfer()",
        "signal_mucFrdStatusChanged(QString,PresenceData::ePcShowType)",
        "signal_disconnect()",
        "signal_updateCreatorName(QString,QString)",
        "signal_removedRoom(QString)",
        "signal_vcardPhotoRecved(QString,QString)",
        "signal_ReceivedAVCall(QString,bool)",
        "signal_callFinished(bool,QString&,int,bool,bool)",
        "signal_callSuccess(QString&,bool)",
        "signal_channelSuccess(QString&,bool)",
        "signal_updateVideo(QImage,QImage)",
        "signal_noVideoCaptureDevice()",
        "signal_noAudioInputDevice()",
        "signal_noAudioOutputDevice()",
        "signal_queryExistWidget(QString,bool)",
        "signal_myStatusChanged(PresenceData::ePcShowType)",
    };
    // The row name is the index, so a failing row points directly at the position that differs.
    for (int i = 0; i < signatures.size(); ++i)
        QTest::addRow("%d", i) << i << signatures.at(i);
}

void TestSignalSender::signalOrder()
{
    QFETCH(int, index);
    QFETCH(QByteArray, signature);
    const QMetaObject *meta = ParlixSignalSender::instance()->metaObject();
    // methodOffset() skips the methods inherited from QObject, so index 0 is the first signal of
    // the sender class.
    const QMetaMethod method = meta->method(meta->methodOffset() + index);
    QCOMPARE(method.methodType(), QMetaMethod::Signal);
    QCOMPARE(method.methodSignature(), signature);
}

// Catches additions at the end of the class, which the row-by-row comparison cannot notice.
void TestSignalSender::nothingElseInTheMetaObject()
{
    const QMetaObject *meta = ParlixSignalSender::instance()->metaObject();
    // moc lists signals before slots and invokable methods, so a total of 47, matching the 47
    // signatures above, leaves no room for either.
    QCOMPARE(meta->methodCount() - meta->methodOffset(), 47);
    QCOMPARE(meta->propertyCount() - meta->propertyOffset(), 0);
    // With 47 entries the last index is 46, which must be the final signature of the list.
    QCOMPARE(QByteArray(meta->method(meta->methodOffset() + 46).name()), QByteArray("signal_myStatusChanged"));
}

// The spies must exist before the signals are emitted, since a spy records just what is sent after
// it was connected.
void TestSignalSender::emitsToConnectedObjects()
{
    ParlixSignalSender *sender = ParlixSignalSender::instance();
    QSignalSpy connected(sender, &ParlixSignalSender::signal_isConnected);
    QSignalSpy progress(sender, &ParlixSignalSender::signal_mProgress);
    emit sender->signal_isConnected(true);
    emit sender->signal_mProgress(QStringLiteral("t1"), 5, 10);
    QCOMPARE(connected.size(), 1);
    QCOMPARE(connected.first().first().toBool(), true);
    QCOMPARE(progress.size(), 1);
    // The spy keeps one argument list per emission. Index 2 is the third argument, here the 10
    // passed after "t1" and 5.
    QCOMPARE(progress.first().at(2).toLongLong(), 10);
}

QTEST_MAIN(TestSignalSender)
#include "tst_signalsender.moc"
