/*
 * Joins QObject and PluginInterface in one object, so that Qt's plug-in loader can create it and
 * qobject_cast can reach the interface. QObject has to stay the first base, because moc requires
 * it; Q_INTERFACES is what makes the cast succeed.
 */
#ifndef PARLIX_PARLIXPLUGIN_H
#define PARLIX_PARLIXPLUGIN_H

#include "bridge/PluginInterface.h"

#include <QObject>

// The plug-in object the host obtains through the module's entry point.
class ParlixPlugin : public QObject, public PluginInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PluginInterface_iid)
    Q_INTERFACES(PluginInterface)
public:
    ParlixPlugin();
    ~ParlixPlugin() override;

    QString pluginName() override;
    void *objectHook(void *argument) override;
    QObject *eventEndpoint() override;
    void setEventReceiver(QObject *receiver) override;
    QString pluginId() override;
    bool firstCheckHook(int first, int second, int third) override;
    bool secondCheckHook(int first, int second, int third) override;
    QList<int> listHook(int first, int second) override;
    void setCommonData(CommonData *data) override;
};

#endif
