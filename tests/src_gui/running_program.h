#pragma once

#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace test_support
{
// The real program, started offscreen in settings, data and cache folders of its own, left
// running while a test talks to it, and killed if the test ends before the program does.
class RunningProgram
{
public:
  RunningProgram()
  {
    _process.setProcessEnvironment(isolatedEnvironment(_home));
    _process.setProcessChannelMode(QProcess::SeparateChannels);
  }

  // Offscreen, with settings, data and cache folders under `home`.
  static QProcessEnvironment isolatedEnvironment(const QTemporaryDir& home)
  {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("XDG_CACHE_HOME", home.filePath("cache"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
  }

  ~RunningProgram()
  {
    if (_process.state() != QProcess::NotRunning)
    {
      _process.kill();
      _process.waitForFinished(10000);
    }
  }

  // Changes one variable of the environment the program starts with.
  void setEnvironmentVariable(const QString& name, const QString& value)
  {
    QProcessEnvironment env = _process.processEnvironment();
    env.insert(name, value);
    _process.setProcessEnvironment(env);
  }

  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  // A port nobody listened on a moment ago.
  static quint16 freePort()
  {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
  }

  bool start(const QStringList& arguments)
  {
    _process.start(VANTU2_PROGRAM, arguments);
    return _process.waitForStarted(10000);
  }

  // Starts the program with its automation server on a free port and waits until it listens;
  // the port, or 0 when it did not come up.
  quint16 startServing(QStringList arguments = {"--nosplash"})
  {
    const quint16 port = freePort();
    if (port == 0 || !start(arguments << "--marionex-port" << QString::number(port)))
    {
      return 0;
    }
    return waitForOutput(QString("Marionex server started on port %1").arg(port)) ? port : 0;
  }

  // Waits until the program has written a line containing `text` to its standard error.
  bool waitForOutput(const QString& text, int timeoutMs = 60000)
  {
    return QTest::qWaitFor(
        [&] {
          collect();
          return _err.contains(text) || _process.state() == QProcess::NotRunning;
        },
        timeoutMs) &&
           _err.contains(text);
  }

  // The exit code, or -1 when the program did not end normally in time.
  int waitForExit(int timeoutMs = 30000)
  {
    const bool ended =
        QTest::qWaitFor([&] { return _process.state() == QProcess::NotRunning; }, timeoutMs);
    collect();
    return ended && _process.exitStatus() == QProcess::NormalExit ? _process.exitCode() : -1;
  }

  QString errorOutput()
  {
    collect();
    return _err;
  }

  QString logFile() const { return logFileIn(_home); }

  // The message log of a program run with isolatedEnvironment(home).
  static QString logFileIn(const QTemporaryDir& home)
  {
    QFile file(home.filePath("data/PellomarRobotics/Vantu2/vantu2.log"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

  QString homePath(const QString& name) const { return _home.filePath(name); }
  qint64 processId() const { return _process.processId(); }

private:
  void collect()
  {
    _err += QString::fromUtf8(_process.readAllStandardError());
    _process.readAllStandardOutput();
  }

  QTemporaryDir _home;
  QProcess _process;
  QString _err;
};
}  // namespace test_support
