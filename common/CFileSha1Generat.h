#ifndef PARLIX_CFILESHA1GENERAT_H
#define PARLIX_CFILESHA1GENERAT_H

#include <QString>
#include <QThread>

// Computes the SHA-1 digest of one file on a thread of its own and emits
// it. Start it with start(); receivers in other threads get the signal
// queued. Set the path before start() and read nothing while it runs.
class CFileSha1Generat : public QThread
{
    Q_OBJECT
public:
    explicit CFileSha1Generat(QObject *parent = nullptr);
    ~CFileSha1Generat() override;

    void setFilePath(const QString &path);

signals:
    void signal_sha1(QString strResult);

protected:
    void run() override;

private:
    QString m_strFilePath;   // read by run() on the worker thread
    QString m_strResult;     // written by run() on the worker thread
};

#endif
