/*
 * Answers translation lookups from a fixed map for as long as the object lives.
 */
#include "tests/support/KeyTranslator.h"

#include <QCoreApplication>

KeyTranslator::KeyTranslator(const QMap<QByteArray, QString> &texts)
    : m_texts(texts)
{
    QCoreApplication::installTranslator(this);
}

KeyTranslator::~KeyTranslator()
{
    QCoreApplication::removeTranslator(this);
}

bool KeyTranslator::isEmpty() const
{
    // A QTranslator without a loaded file reports itself empty, and installTranslator() then sends
    // no LanguageChange event.
    return m_texts.isEmpty();
}

QString KeyTranslator::translate(const char *context, const char *sourceText, const char *disambiguation,
                                 int n) const
{
    Q_UNUSED(disambiguation);
    Q_UNUSED(n);
    if (qstrcmp(context, "QObject") != 0)
        return QString();
    return m_texts.value(QByteArray(sourceText));
}
