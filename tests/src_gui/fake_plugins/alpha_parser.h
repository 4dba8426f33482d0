/*
 * Declares only the parser interface to Qt; its suffix comes from the FAKE_SUFFIX build macro.
 */
#pragma once

#include "fake_log_plugin.h"

class AlphaParser : public FakeLogPlugin
{
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "com.pellomarrobotics.LogParser")
  Q_INTERFACES(LogParser)

public:
  AlphaParser() : FakeLogPlugin(QStringLiteral("Alpha"), QStringLiteral(FAKE_SUFFIX)) {}
};
