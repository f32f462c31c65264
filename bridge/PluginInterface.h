/*
 * Declares the abstract interface through which the host drives a plug-in, and registers it with
 * Qt's meta-object system.
 */
#ifndef PARLIX_PLUGININTERFACE_H
#define PARLIX_PLUGININTERFACE_H

#include <QList>
#include <QObject>
#include <QString>
#include <QtPlugin>

class CommonData;

// The host's interface to a plug-in. The slot order is part of the contract.
class PluginInterface
{
public:
    virtual ~PluginInterface() {}
    virtual QString pluginName() = 0;
    virtual void *objectHook(void *argument) = 0;
    virtual QObject *eventEndpoint() = 0;
    virtual void setEventReceiver(QObject *receiver) = 0;
    virtual QString pluginId() = 0;
    virtual bool firstCheckHook(int first, int second, int third) = 0;
    virtual bool secondCheckHook(int first, int second, int third) = 0;
    virtual QList<int> listHook(int first, int second) = 0;
    virtual void setCommonData(CommonData *data) = 0;
};

// qobject_cast finds the interface by this string, and ParlixPlugin puts it into its metadata too,
// so host and plug-in must be built with the same text.
#define PluginInterface_iid "com.tavrin.im.plugin/1.0"
Q_DECLARE_INTERFACE(PluginInterface, PluginInterface_iid)

#endif
