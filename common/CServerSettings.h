/*
 * Keeps two switches and two 64-bit numbers in memory, with plain accessors that neither check a
 * value, take a lock nor emit a signal on change.
 */
#ifndef PARLIX_CSERVERSETTINGS_H
#define PARLIX_CSERVERSETTINGS_H

#include <QObject>

// The host's holder of four server-provided values.
class CServerSettings : public QObject
{
    Q_OBJECT
public:
    explicit CServerSettings(QObject *parent = nullptr);
    ~CServerSettings() override;

    bool getDefaultOnSwitch() const { return m_defaultOnSwitch; }
    void setDefaultOnSwitch(bool value) { m_defaultOnSwitch = value; }
    qint64 getFirstServerValue() const { return m_firstServerValue; }
    void setFirstServerValue(qint64 value) { m_firstServerValue = value; }
    qint64 getSecondServerValue() const { return m_secondServerValue; }
    void setSecondServerValue(qint64 value) { m_secondServerValue = value; }
    bool getDefaultOffSwitch() const { return m_defaultOffSwitch; }
    void setDefaultOffSwitch(bool value) { m_defaultOffSwitch = value; }

private:
    // These defaults stand until a setter runs, so a reader cannot tell an unset 0 from a 0 that
    // was stored.
    bool m_defaultOnSwitch = true;
    qint64 m_firstServerValue = 0;
    qint64 m_secondServerValue = 0;
    bool m_defaultOffSwitch = false;
};

#endif
