/*
 * Forwards the host's calls to the module's shared objects: hook, endpoint and receiver go to the
 * one ParlixMessageProcess, the common data to CommonFun. The plug-in object keeps no state of its
 * own.
 */
#include "bridge/plugin/ParlixPlugin.h"

#include "bridge/ParlixMessageProcess.h"
#include "bridge/PluginIds.h"
#include "common/CommonFun.h"

ParlixPlugin::ParlixPlugin()
    : QObject(nullptr)
{
}

ParlixPlugin::~ParlixPlugin() = default;

QString ParlixPlugin::pluginName()
{
    return PluginIds::kParlixName;
}

void *ParlixPlugin::objectHook(void *argument)
{
    return ParlixMessageProcess::instance()->objectHook(argument);
}

QObject *ParlixPlugin::eventEndpoint()
{
    return ParlixMessageProcess::instance();
}

void ParlixPlugin::setEventReceiver(QObject *receiver)
{
    ParlixMessageProcess::instance()->setReceiver(receiver);
}

QString ParlixPlugin::pluginId()
{
    return PluginIds::kParlix;
}

// The arguments are ignored: both checks agree to whatever the host asks.
bool ParlixPlugin::firstCheckHook(int, int, int)
{
    return true;
}

bool ParlixPlugin::secondCheckHook(int, int, int)
{
    return true;
}

// Empty for every pair of arguments.
QList<int> ParlixPlugin::listHook(int, int)
{
    return QList<int>();
}

void ParlixPlugin::setCommonData(CommonData *data)
{
    CommonFun::setCommonData(data);
}
