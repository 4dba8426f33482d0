#include <QTemporaryDir>
#include <QtGlobal>

#include <gtest/gtest.h>

#ifdef VANTU_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

// CTest runs test cases of one executable side by side: each process gets its own settings,
// data, cache and runtime folders so that no test sees another's QSettings or log files.
int main(int argc, char** argv)
{
  QTemporaryDir home;
  const QByteArray root = home.path().toUtf8();
  qputenv("XDG_CONFIG_HOME", root + "/config");
  qputenv("XDG_DATA_HOME", root + "/data");
  qputenv("XDG_CACHE_HOME", root + "/cache");
  qputenv("XDG_RUNTIME_DIR", root);  // private (0700) as Qt expects
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
  {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }

  ::testing::InitGoogleTest(&argc, argv);
  TestApplication app(argc, argv);
  TestApplication::setOrganizationName("PellomarRobotics");
  TestApplication::setApplicationName("Vantu2");
  return RUN_ALL_TESTS();
}
