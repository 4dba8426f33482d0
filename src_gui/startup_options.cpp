/*
 * Wraps Qt's command line parser behind an enum and turns raw option texts into checked values.
 * The constructor registers the options; process or parse must then run before anything is
 * queried.
 */
#include "startup_options.h"

#include <QCoreApplication>
#include <QFileInfo>

// The enum values index this array, so its entries must stay in the order of Option; a swapped
// pair would make isSet and value answer for the wrong option.
StartupOptions::StartupOptions()
  : _options{
        QCommandLineOption({"f", "file"}, "Open file in Editor mode", "path"),
        QCommandLineOption("screenshot", "Capture screenshot and exit", "output_path"),
        QCommandLineOption("delay", "Delay in ms before screenshot (default: 1500)", "milliseconds", "1500"),
        QCommandLineOption("nosplash", "Don't show the splash screen"),
        QCommandLineOption("marionex-port",
                           "Start Marionex WebSocket server on specified port (for UI testing/automation)", "port"),
        QCommandLineOption(
            "record", "Record UI events to a JSON file for replay/debugging. The recording can be replayed via Marionex.",
            "output_file"),
    }
{
  _parser.setApplicationDescription("Vantu 2. The Brancor IDE");
  _parser.addHelpOption();
  for (const QCommandLineOption& option : _options)
  {
    _parser.addOption(option);
  }
}

void StartupOptions::process(const QCoreApplication& app)
{
  _parser.process(app);
}

bool StartupOptions::parse(const QStringList& arguments)
{
  return _parser.parse(arguments);
}

bool StartupOptions::isSet(Option option) const
{
  return _parser.isSet(_options[option]);
}

QString StartupOptions::value(Option option) const
{
  return _parser.value(_options[option]);
}

bool StartupOptions::skipSplash() const
{
  return isSet(NoSplash) || isSet(File) || isSet(Screenshot);
}

std::optional<quint16> StartupOptions::marionexPort() const
{
  bool ok = false;
  // A missing option gives an empty text, which fails to convert and so yields no port. Base 10
  // refuses "0x50", and the range check keeps the cast below from wrapping: 70000 is rejected, not
  // cut to 4464.
  const int port = value(MarionexPort).toInt(&ok, 10);
  if (!ok || port < 1 || port > 65535)
  {
    return std::nullopt;
  }
  return static_cast<quint16>(port);
}

int StartupOptions::screenshotDelay() const
{
  bool ok = false;
  // Without the option this reads its default, "1500".
  const int delay = value(Delay).toInt(&ok);
  return ok && delay > 0 ? delay : 0;
}

QString StartupOptions::modeForFile(const QString& path)
{
  // Only the part after the last dot counts, in any case: "run.btlog.XML" opens in the editor.
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == "xml" || suffix == "btproj")
  {
    return "Editor";
  }
  if (suffix == "btlog" || suffix == "sqll" || suffix == "db3" || suffix == "fbl")
  {
    return "Log Replay";
  }
  return {};
}
