/*
 * Creates the shared hub on first use and leaves it alive until the process ends.
 */
#include "bridge/ParlixSignalSender.h"

ParlixSignalSender *ParlixSignalSender::instance()
{
    static ParlixSignalSender *sender = new ParlixSignalSender; // never destroyed
    return sender;
}

ParlixSignalSender::ParlixSignalSender(QObject *parent)
    : QObject(parent)
{
}

ParlixSignalSender::~ParlixSignalSender() = default;
