/*
 * Declares only LogWriter to Qt, so a qobject_cast to LogParser gives null despite the inherited
 * base.
 */
#pragma once

#include "fake_log_plugin.h"

class ZedWriter : public FakeLogPlugin
{
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "com.pellomarrobotics.LogWriter")
  Q_INTERFACES(LogWriter)

public:
  ZedWriter() : FakeLogPlugin(QStringLiteral("Zed"), QStringLiteral("zed")) {}
};
