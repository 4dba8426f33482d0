#pragma once

#include <QByteArray>
#include <QTemporaryDir>
#include <QtGlobal>

// Settings, data, cache and runtime folders of this process's own, offscreen unless a platform
// is asked for: runs side by side never share QSettings or log files, nor touch the user's.
class PrivateHome
{
public:
  PrivateHome()
  {
    const QByteArray root = _home.path().toUtf8();
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_DATA_HOME", root + "/data");
    qputenv("XDG_CACHE_HOME", root + "/cache");
    qputenv("XDG_RUNTIME_DIR", root);  // private (0700) as Qt expects
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    {
      qputenv("QT_QPA_PLATFORM", "offscreen");
    }
  }

private:
  QTemporaryDir _home;
};
