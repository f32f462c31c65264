#ifndef PARLIX_TESTS_KEYTRANSLATOR_H
#define PARLIX_TESTS_KEYTRANSLATOR_H

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QTranslator>

// A translator as the host installs one, for the QObject texts it is given:
// a key maps to its translation; other keys stay untranslated. Installed on
// construction and removed on destruction.
class KeyTranslator : public QTranslator
{
public:
    explicit KeyTranslator(const QMap<QByteArray, QString> &texts);
    ~KeyTranslator() override;

    bool isEmpty() const override;
    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override;

private:
    QMap<QByteArray, QString> m_texts;
};

#endif
