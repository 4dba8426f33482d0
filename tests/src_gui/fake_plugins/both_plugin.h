/*
 * Can be cast to either log interface, although its metadata names only the writer's IID.
 */
#pragma once

#include "fake_log_plugin.h"

class BothPlugin : public FakeLogPlugin
{
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "com.pellomarrobotics.LogWriter")
  Q_INTERFACES(LogParser LogWriter)

public:
  BothPlugin() : FakeLogPlugin(QStringLiteral("Both"), QStringLiteral("both")) {}
};
