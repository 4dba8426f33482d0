/*
 * Starts the built program as a separate process for each case and judges it from outside: by exit
 * status, standard output and error, log text and the pixels of the saved screenshot. The fixture
 * gives each test a temporary home, so the runs of one test share settings and log while those of
 * different tests do not. Runs that open the window pass a screenshot option, which makes the
 * program end by itself. The log and the image are read after the process has ended.
 */
#include <QDir>
#include <QFile>
#include <QColor>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include <sys/stat.h>

#include "btlog_bytes.h"
#include "running_program.h"

namespace
{
// Runs the real program offscreen with settings, data and cache folders of its own.
class ProgramTest : public ::testing::Test
{
protected:
  struct Run
  {
    int exitCode = -1;
    QString out;
    QString err;
  };

  // Blocks until the process ends, for at most 60 seconds. The checks are EXPECT and not ASSERT
  // because a fatal gtest assertion returns without a value and would not compile in a function
  // that returns a Run.
  Run run(const QStringList& arguments)
  {
    QProcess process;
    // Has to come before start(): a process takes its environment at the moment it is started.
    process.setProcessEnvironment(test_support::RunningProgram::isolatedEnvironment(home));
    process.start(VANTU2_PROGRAM, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << "the program did not end";
    // Checked apart from the exit code, which means nothing after a crash.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
  }

  // Gives the text of the log and not its path, so call it after the run whose lines are wanted.
  QString logFile() const { return test_support::RunningProgram::logFileIn(home); }

  // gtest builds a new fixture for each test, so this folder starts empty and is deleted with its
  // content when the test ends.
  QTemporaryDir home;
};

TEST_F(ProgramTest, HelpListsEveryOption)
{
  const Run result = run({"--help"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(result.out.contains("Vantu 2. The Brancor IDE"));
  const char* expected[] = {
      "-f, --file <path>",
      "Open file in Editor mode",
      "--screenshot <output_path>",
      "Capture screenshot and exit",
      "--delay <milliseconds>",
      "Delay in ms before screenshot (default: 1500)",
      "--nosplash",
      "Don't show the splash screen",
      "--marionex-port <port>",
      "Start Marionex WebSocket server on specified port",
      "--record <output_file>",
      "Record UI events to a JSON file for",
  };
  // Starting at -1 lets a match at offset 0 pass, while a missing text, for which indexOf gives
  // -1, fails even as the first one.
  qsizetype last = -1;
  for (const char* text : expected)
  {
    const qsizetype at = result.out.indexOf(text);
    EXPECT_GT(at, last) << text << " missing or out of order in:\n" << result.out.toStdString();
    // The maximum keeps the last good position after a failure. With last at 120 and a missing
    // text (-1), last stays 120, so the texts that follow are still held to their order.
    last = std::max(last, at);
  }
}

TEST_F(ProgramTest, ScreenshotSavesTheWholeWindowAndLogsTheStartInOrder)
{
  const QString image = home.filePath("shot.png");
  const Run result = run({"--nosplash", "--screenshot", image, "--delay", "100"});
  EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
  // A missing or unreadable file loads as a null QImage of size 0 x 0, so this check covers that
  // case as well.
  EXPECT_EQ(QImage(image).size(), QSize(1600, 800));

  const QString log = logFile();
  const char* lines[] = {
      "[STARTUP] Registering plugins...",
      "[STARTUP] Plugins registered",
      "[STARTUP] Creating MainWindow...",
      "[STARTUP] MainWindow created",
      "[STARTUP] Window shown, entering event loop...",
      "Screenshot saved: \"",
  };
  qsizetype last = -1;
  for (const char* line : lines)
  {
    const qsizetype at = log.indexOf(line);
    EXPECT_GT(at, last) << line << " missing or out of order in:\n" << log.toStdString();
    last = std::max(last, at);
  }
  EXPECT_TRUE(log.contains("Info: ")) << log.toStdString();
  // These lines are expected on standard error, and their order is left open.
  for (const char* plugin : {"loaded Writer plugin: liblindove.so", "loaded Parser plugin: libombrell.so",
                             "loaded Parser plugin: libquarrow.so", "loaded Parser plugin: libtessaly.so"})
  {
    EXPECT_TRUE(result.err.contains(plugin)) << plugin << " missing in:\n" << result.err.toStdString();
  }
}

TEST_F(ProgramTest, FileOptionShowsTheMainTreeOnTheCanvas)
{
  const QString tree = home.filePath("t.xml");
  QFile file(tree);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // Nothing in the file marks Main as the main tree. It comes second, and it is the one that no
  // other tree refers to.
  file.write("<root BRNCR_format=\"4\">"
             "<BehaviorTree ID=\"Helper\"><AlwaysSuccess/></BehaviorTree>"
             "<BehaviorTree ID=\"Main\"><Sequence><SubTree ID=\"Helper\"/><AlwaysSuccess/><AlwaysFailure/>"
             "</Sequence></BehaviorTree></root>");
  // Closing flushes the buffer, so the program finds the whole file on disk.
  file.close();
  const QString image = home.filePath("shot.png");
  const Run result = run({"--nosplash", "--file", tree, "--screenshot", image, "--delay", "300"});
  ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();

  // The canvas page, not the white welcome page, fills the central area, and the nodes of the
  // main tree stand out of its dark background with their light borders and names.
  const QImage shot = QImage(image).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shot.size(), QSize(1600, 800));
  int dark = 0;
  int light = 0;
  for (int y = 60; y < 780; y += 2)
  {
    for (int x = 470; x < 1580; x += 2)
    {
      // Lightness runs from 0 to 255; values from 90 to 200 count as neither dark nor light.
      const int lightness = QColor(shot.pixel(x, y)).lightness();
      dark += lightness < 90 ? 1 : 0;
      light += lightness > 200 ? 1 : 0;
    }
  }
  // Must match the loops above: (780 - 60) / 2 = 360 rows and (1580 - 470) / 2 = 555 columns give
  // 199,800 samples. More than 99,900 of them have to be dark, which a white page can't reach, and
  // more than 1,000 light, which an empty dark canvas can't.
  const int samples = 360 * 555;
  EXPECT_GT(dark, samples / 2) << dark;
  EXPECT_GT(light, 1000) << light;
  EXPECT_TRUE(logFile().contains("Screenshot saved")) << logFile().toStdString();
}

// Nobody answers a message box here: every refusal on the way to a file says why on its
// "[headless]" line, and the screenshot run ends with status 2 when the file did not open.
TEST_F(ProgramTest, EveryRefusedFileSaysWhyAndTheScreenshotStatusTellsIt)
{
  // Well formed in itself; what fails is inc.xml, which the loop below writes as broken XML.
  const QByteArray included = "<root BRNCR_format=\"4\"><include path=\"inc.xml\"/>"
                              "<BehaviorTree ID=\"T\"><AlwaysSuccess/></BehaviorTree></root>";
  const struct
  {
    const char* what;
    const char* name;
    std::optional<QByteArray> content;  // none: a FIFO, which nothing ever writes to
    // Text expected on standard error, where %1 stands for the path of the opened file, known only
    // once its folder exists. In the raw literals \n is a backslash and an n, as the output shows
    // an escaped line break.
    QString line;
    // The failed include ends with 0 although its line is the same as for a file that is not XML:
    // there the file named on the command line did open.
    int exitCode;
  } cases[] = {
    {"not XML", "a.xml", "<root", R"([headless] "Error parsing file" : "Not a valid XML file:\n)", 2},
    {"no <root>", "a.xml", "<tree/>", R"([headless] "Missing tag <root>" : "The file does not contain)", 2},
    {"no format", "a.xml", "<root><BehaviorTree ID=\"T\"><AlwaysSuccess/></BehaviorTree></root>",
     R"([headless] "Missing format in tag <root>" : "Vantu supports Brancor V4 and V3)", 2},
    {"unknown format", "a.xml", "<root BRNCR_format=\"7\"/>",
     R"([headless] "Wrong format in <root>" : "Vantu supports Brancor V4 and V3)", 2},
    {"unknown model", "a.xml", "<root BRNCR_format=\"4\"><BehaviorTree ID=\"T\"><Nope/></BehaviorTree></root>",
     R"([headless] "Error parsing <BehaviorTree>" : "Not found in NodeModelLibrary: <Nope/>)", 2},
    {"failed include", "a.xml", included, R"([headless] "Error parsing file" : "Not a valid XML file:\n)", 0},
    {"tree file that is a FIFO", "a.xml", std::nullopt,
     R"([headless] "Error opening the file" : "%1 is not a regular file and cannot be opened.")", 2},
    {"project file that is a FIFO", "a.btproj", std::nullopt,
     R"([headless] "Error parsing file" : "%1 is not a regular file and cannot be opened.")", 2},
  };
  for (const auto& c : cases)
  {
    // A new folder for each case, since the cases reuse the name a.xml and mkfifo fails on a path
    // that exists.
    QTemporaryDir files;
    const QString path = files.filePath(c.name);
    if (c.content)
    {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(*c.content);
      // Written for every case with content, though only the "failed include" case refers to it.
      QFile include(files.filePath("inc.xml"));
      ASSERT_TRUE(include.open(QIODevice::WriteOnly));
      include.write("<root");
    }
    else
    {
      // Opening a FIFO for reading normally blocks until a writer appears. A program that tried it
      // would hang here until the time limit in run().
      ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }
    const QString image = files.filePath("shot.png");
    const Run result = run({"--nosplash", "--file", path, "--screenshot", image, "--delay", "0"});
    EXPECT_EQ(result.exitCode, c.exitCode) << c.what << "\n" << result.err.toStdString();
    // The screenshot is taken whether or not the file was refused.
    EXPECT_TRUE(QFile::exists(image)) << c.what;
    // arg() on a text without a place marker prints a warning, so it is applied only where %1
    // occurs.
    const QString line = c.line.contains("%1") ? c.line.arg(path) : c.line;
    EXPECT_TRUE(result.err.contains(line)) << c.what << ": no " << line.toStdString() << " in\n"
                                           << result.err.toStdString();
  }
}

TEST_F(ProgramTest, FileOptionReplaysALogFromItsFirstTransition)
{
  // The sequence and its first child run; the other child is still idle.
  const QByteArray xml = R"(<root BRNCR_format="4"><BehaviorTree ID="Main"><Sequence _uid="1">)"
                         R"(<AlwaysSuccess _uid="2"/><AlwaysFailure _uid="3"/></Sequence></BehaviorTree></root>)";
  const QString log = home.filePath("run.btlog");
  // The second number of each triple matches a _uid in the XML. Node 3 has no entry, which is why
  // it stays idle.
  ASSERT_TRUE(test_logs::WriteFile(log, test_logs::CurrentLog(xml, 1'000'000, {{0, 1, 1}, {0, 2, 1}, {5'000, 2, 2}})));
  const QString image = home.filePath("shot.png");
  const Run result = run({"--nosplash", "--file", log, "--screenshot", image, "--delay", "300"});
  ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
  EXPECT_TRUE(logFile().contains("Total loading time: ")) << logFile().toStdString();

  // The canvas shows the running nodes in the theme's running colour (an orange).
  const QImage shot = QImage(image).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shot.size(), QSize(1600, 800));
  int running = 0;
  for (int y = 0; y < shot.height(); y += 2)
  {
    for (int x = 0; x < shot.width(); x += 2)
    {
      const QColor pixel(shot.pixel(x, y));
      // Grey pixels have hue -1 and so drop out, and the limits on saturation and value drop pale
      // and dark ones. For example, rgb(255, 140, 0) has a hue of about 33 with saturation and
      // value 255, and counts.
      running += pixel.hue() >= 20 && pixel.hue() <= 45 && pixel.saturation() > 150 && pixel.value() > 150 ? 1 : 0;
    }
  }
  EXPECT_GT(running, 100) << running;
}

TEST_F(ProgramTest, UnwritableScreenshotPathEndsWithStatusOne)
{
  // Neither folder in this path exists, and the program is expected to report the failure instead
  // of creating them.
  const QString image = home.filePath("missing/dir/shot.png");
  const Run result = run({"--nosplash", "--screenshot", image, "--delay", "0"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(logFile().contains("Critical: ")) << logFile().toStdString();
  EXPECT_TRUE(logFile().contains("Failed to save screenshot: \"" + image + "\"")) << logFile().toStdString();
}

TEST_F(ProgramTest, NegativeDelayStillTakesTheScreenshot)
{
  const QString image = home.filePath("shot.png");
  // A delay below zero must neither be refused nor keep the run from ending.
  const Run result = run({"--nosplash", "--screenshot", image, "--delay", "-20"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(QFile::exists(image));
}

TEST_F(ProgramTest, InvalidMarionexPortsAreRefusedWithTheirValue)
{
  // The flag tells whether the value is refused. 0 and 65536 lie just outside the range of usable
  // ports, 65535 is its upper end, and "http" is no number at all.
  const std::pair<const char*, bool> cases[] = {{"0", true}, {"65536", true}, {"http", true}, {"65535", false}};
  for (const auto& [port, refused] : cases)
  {
    // The runs share one home, so the log is removed first; otherwise a line could come from an
    // earlier port.
    QFile::remove(home.filePath("data/PellomarRobotics/Vantu2/vantu2.log"));
    const Run result = run({"--nosplash", "--screenshot", home.filePath("s.png"), "--delay", "0", "--marionex-port", port});
    // A refused port does not stop the program: the screenshot is still taken and the status is 0.
    EXPECT_EQ(result.exitCode, 0) << port;
    const QStringList lines = logFile().split('\n');
    const bool logged = std::any_of(lines.begin(), lines.end(), [port](const QString& line) {
      // Level and message are fixed; what the log puts between them is left open.
      return line.startsWith("Warning: ") && line.endsWith(QString(" - Invalid Marionex port: \"%1\"").arg(port));
    });
    EXPECT_EQ(logged, refused) << port << "\n" << logFile().toStdString();
  }
}

TEST_F(ProgramTest, UnknownOptionIsRefusedByTheParser)
{
  // Without a screenshot option nothing else ends this run, so an option that was accepted would
  // show up as a timeout in run().
  const Run result = run({"--nosplash", "--colour"});
  EXPECT_NE(result.exitCode, 0);
  EXPECT_TRUE(result.err.contains("colour")) << result.err.toStdString();
}
}  // namespace
