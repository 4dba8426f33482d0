#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>

#include <array>
#include <optional>

class QCoreApplication;

// The program's command line: the options, their help text and the meaning of their values.
class StartupOptions
{
public:
  // In the order the help text lists them.
  enum Option
  {
    File,
    Screenshot,
    Delay,
    NoSplash,
    MarionexPort,
    Record,
  };

  StartupOptions();

  // Prints the help or an error and ends the process, as the Qt parser does.
  void process(const QCoreApplication& app);
  // For tests: false (and errorText() says why) instead of ending the process.
  bool parse(const QStringList& arguments);
  QString errorText() const { return _parser.errorText(); }

  bool isSet(Option option) const;
  QString value(Option option) const;

  bool skipSplash() const;
  // Empty when the value is not a whole number from 1 to 65535.
  std::optional<quint16> marionexPort() const;
  // Milliseconds; a value that is not a whole number, or a negative one, gives 0.
  int screenshotDelay() const;

  // "Editor", "Log Replay", or empty when the file's suffix selects no mode.
  static QString modeForFile(const QString& path);

private:
  QCommandLineParser _parser;
  std::array<QCommandLineOption, 6> _options;
};
