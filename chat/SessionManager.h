#ifndef PARLIX_SESSIONMANAGER_H
#define PARLIX_SESSIONMANAGER_H

#include <QObject>

// The chat session manager. The host's context holds its instance; without
// one the plug-in makes a session manager of its own, once.
class SessionManager : public QObject
{
    Q_OBJECT
public:
    static SessionManager *instance();

    explicit SessionManager(QObject *parent = nullptr);
    ~SessionManager() override;
};

#endif
