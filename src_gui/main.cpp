/*
 * Brings the application up in a fixed order and runs its event loop until exit. The names and the
 * settings format are set first, because every default-constructed QSettings, including those in
 * the window's constructor, depends on them. The options then decide which extras are attached to
 * the finished window: an automation server, an event recorder, a file to open and a delayed
 * screenshot. The screenshot run ends itself through the exit code that `exec` returns.
 */
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QIcon>
#include <QPixmap>
#include <QScreen>
#include <QSettings>
#include <QSplashScreen>
#include <QThread>
#include <QTimer>

#include <marionex/server.h>

#include <memory>

#include "crash_trace.h"
#include "debug_handler.h"
#include "mainwindow.h"
#include "marionex_commands/register_marionex_commands.h"
#include "plugins_registry.h"
#include "startup_options.h"
#include "uieventrecorder.h"
#include "utils/message_box.h"

namespace
{
QScreen* screenUnderPointer()
{
  // Null when the pointer lies on no screen, hence the fallback to the primary one.
  QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
  return screen ? screen : QGuiApplication::primaryScreen();
}

void centreOn(QWidget& widget, const QScreen* screen)
{
  // Works on the frame so that a title bar, once known, counts too. A 1600x800 frame on an
  // available area of 1920x1040 at the origin gets its top-left corner at (160, 120).
  QRect frame = widget.frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  widget.move(frame.topLeft());
}

// Shown until clicked, for at most 2 s; the events keep flowing meanwhile.
void showSplash(const QScreen* screen)
{
  QSplashScreen splash(QPixmap(":/resources/sprout.png"));
  centreOn(splash, screen);
  splash.show();
  QElapsedTimer elapsed;
  elapsed.start();
  while (elapsed.nsecsElapsed() < 2'000'000'000 && !splash.isHidden())
  {
    // The event loop is not running yet, so events are handled by hand; without this the splash
    // would neither paint nor notice the click that hides it. The sleep keeps the wait from using
    // a whole core.
    QCoreApplication::processEvents();
    QThread::msleep(100);
  }
}

// The server is returned even when it did not start, with its commands registered. The caller owns
// it and has to destroy it before the window, which the commands refer to.
std::unique_ptr<marionex::Server> startAutomationServer(MainWindow& window, quint16 port)
{
  auto server = std::make_unique<marionex::Server>();
  server->enableLogging(true);
  // Connected before `start`, so an error raised while starting is logged as well.
  QObject::connect(server.get(), &marionex::Server::serverError,
                   [](const QString& error) { qWarning().noquote() << error; });
  const bool started = server->start(port);
  vantu2::registerMarionexCommands(*server, window);
  if (started)
  {
    qInfo() << "Marionex server started on port" << server->port();
  }
  return server;
}

// Exit code of a run whose screenshot was saved but whose --file did not open.
constexpr int kExitFileNotOpened = 2;

void takeScreenshotLater(MainWindow& window, const QString& path, int delay, bool fileOpened)
{
  // The callback runs after this function has returned, so the path and flag are copied, while the
  // window must outlive the event loop. A failed save gives 1 whether or not the file opened.
  QTimer::singleShot(delay, [&window, path, fileOpened] {
    if (window.grab().save(path))
    {
      qInfo() << "Screenshot saved:" << path;
      QCoreApplication::exit(fileOpened ? 0 : kExitFileNotOpened);
    }
    else
    {
      qCritical() << "Failed to save screenshot:" << path;
      QCoreApplication::exit(1);
    }
  });
}
}  // namespace

int main(int argc, char* argv[])
{
  // Installed ahead of the application object, so messages from its construction pass through the
  // handler too.
  qInstallMessageHandler(debugHandler);
  QApplication app(argc, argv);
  QCoreApplication::setOrganizationName("PellomarRobotics");
  QCoreApplication::setApplicationName("Vantu2");
  QSettings::setDefaultFormat(QSettings::IniFormat);
  ConfigureBackwardCPP();

  StartupOptions options;
  options.process(app);
  if (options.isSet(StartupOptions::Screenshot))
  {
    MakeUnattended();
  }

  // Chosen once, so the splash and the window share a screen even if the pointer moves during
  // startup.
  QScreen* screen = screenUnderPointer();
  if (!options.skipSplash())
  {
    showSplash(screen);
  }

  qInfo() << "[STARTUP] Registering plugins...";
  RegisterPlugins(QDir(QCoreApplication::applicationDirPath()));
  qInfo() << "[STARTUP] Plugins registered";

  qInfo() << "[STARTUP] Creating MainWindow...";
  MainWindow window;
  qInfo() << "[STARTUP] MainWindow created";

  std::unique_ptr<marionex::Server> server;
  if (options.isSet(StartupOptions::MarionexPort))
  {
    if (const std::optional<quint16> port = options.marionexPort())
    {
      server = startAutomationServer(window, *port);
    }
    else
    {
      // A bad port only costs the server; the run goes on.
      qWarning() << "Invalid Marionex port:" << options.value(StartupOptions::MarionexPort);
    }
  }

  std::unique_ptr<UIEventRecorder> recorder;
  if (options.isSet(StartupOptions::Record))
  {
    recorder = std::make_unique<UIEventRecorder>(options.value(StartupOptions::Record));
    recorder->install(&app);
  }

  bool fileOpened = true;
  if (options.isSet(StartupOptions::File))
  {
    const QString path = options.value(StartupOptions::File);
    const QString mode = StartupOptions::modeForFile(path);
    // An empty mode name leaves the current mode. `openFile` does not switch modes itself, so this
    // makes the visible mode fit the file.
    if (!mode.isEmpty())
    {
      window.switchMode(mode);
    }
    fileOpened = window.openFile(path);
    if (!fileOpened)
    {
      qWarning().noquote() << "Could not open" << path;
    }
  }

  QApplication::setWindowIcon(QIcon(":/resources/vantu2.png"));
  // Replaces the size restored by the window's constructor, and comes before the centring, which
  // needs the final size.
  window.resize(1600, 800);
  centreOn(window, screen);
  window.showNormal();
  qInfo() << "[STARTUP] Window shown, entering event loop...";

  if (options.isSet(StartupOptions::Screenshot))
  {
    takeScreenshotLater(window, options.value(StartupOptions::Screenshot), options.screenshotDelay(), fileOpened);
  }

  const int exitCode = QApplication::exec();
  // Writes the recording first, then closes the clients' connections while the window their
  // commands act on still exists.
  recorder.reset();
  server.reset();
  return exitCode;
}
