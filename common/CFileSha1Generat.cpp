#include "common/CFileSha1Generat.h"

#include "common/CommonFun.h"

CFileSha1Generat::CFileSha1Generat(QObject *parent)
    : QThread(parent)
{
}

CFileSha1Generat::~CFileSha1Generat()
{
    // The digest ends on its own; wait so the thread never outlives us.
    wait();
}

void CFileSha1Generat::setFilePath(const QString &path)
{
    m_strFilePath = path;
}

void CFileSha1Generat::run()
{
    m_strResult = CommonFun::getFileSha1(m_strFilePath);
    emit signal_sha1(m_strResult);
}
