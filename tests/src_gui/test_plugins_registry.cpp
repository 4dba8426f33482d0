/*
 * Checks how libraries in a folder are loaded and filed by name, with one registry for each
 * plug-in kind. The fixture fills a temporary folder, scans it with debug messages captured, and
 * the tests then read the registries, the captured lines and the stored default writer. Registries
 * and settings outlive a single test: the first folder test expects no writer to be stored yet,
 * while the next stores its own before scanning.
 */
#include "plugins_registry.h"

#include "log_parser.h"
#include "log_writer.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{
// Global because a Qt message handler is a plain function and cannot carry a list of its own.
QStringList g_debug_lines;

void captureDebug(QtMsgType type, const QMessageLogContext&, const QString& message)
{
  if (type == QtDebugMsg)
  {
    g_debug_lines << message;
  }
}

// T selects the registry; the names come in the order in which registered() yields them, and the
// tests compare that order too.
template <typename T>
QStringList names()
{
  QStringList result;
  for (const auto& [name, plugin] : PluginRegistry<T>::instance().registered())
  {
    result << name;
  }
  return result;
}

// A program folder: two parsers of one name whose files sort apart only when case is ignored,
// one object serving both kinds, a writer, another program's plug-in and a plain file.
class PluginFolder : public ::testing::Test
{
protected:
  QTemporaryDir dir_;
  // The path reaches the foreign library through an environment variable set in SetUp(); a file
  // appearing here is taken as proof that the library was loaded.
  QString mark_ = dir_.filePath("foreign-was-loaded");

  void SetUp() override
  {
    ASSERT_TRUE(QFile::copy(FAKE_ALPHA_FIRST, dir_.filePath("libfake_alpha_a.so")));
    // By character code "F" (70) sorts before "f" (102), which would put this file ahead of
    // libfake_alpha_a.so; ignoring case puts it second.
    ASSERT_TRUE(QFile::copy(FAKE_ALPHA_SECOND, dir_.filePath("libFAKE_alpha_b.so")));
    ASSERT_TRUE(QFile::copy(FAKE_BOTH, dir_.filePath("libfake_both.so")));
    ASSERT_TRUE(QFile::copy(FAKE_ZED, dir_.filePath("libfake_zed.so")));
    ASSERT_TRUE(QFile::copy(FAKE_FOREIGN, dir_.filePath("libfake_foreign.so")));
    QFile notes(dir_.filePath("notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a plug-in");
    qputenv("FOREIGN_PLUGIN_MARK", mark_.toUtf8());
  }

  void registerFolder()
  {
    g_debug_lines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureDebug);
    RegisterPlugins(QDir(dir_.path()));
    // Later messages must go to the earlier handler again and not into the list.
    qInstallMessageHandler(previous);
  }
};

TEST_F(PluginFolder, FilesEachPluginOnceUnderItsNameInDirectoryOrder)
{
  registerFolder();

  EXPECT_EQ(names<LogParser>(), (QStringList{"Alpha", "Both"}));
  EXPECT_EQ(names<LogWriter>(), (QStringList{"Both", "Zed"}));
  EXPECT_EQ(PluginRegistry<LogParser>::instance().get("Alpha")->acceptingFileSuffix(), QStringList{"first"});
  EXPECT_EQ(PluginRegistry<LogParser>::instance().get("Nope"), nullptr);

  // One object seen through two interfaces may show two different addresses, so both pointers are
  // cast to QObject before they are compared.
  auto* both_parser = dynamic_cast<QObject*>(PluginRegistry<LogParser>::instance().get("Both").get());
  auto* both_writer = dynamic_cast<QObject*>(PluginRegistry<LogWriter>::instance().get("Both").get());
  EXPECT_NE(both_parser, nullptr);
  EXPECT_EQ(both_parser, both_writer);

  // The second Alpha is logged although its name was already taken, and libfake_both.so is logged
  // once for each kind it serves.
  EXPECT_EQ(g_debug_lines, (QStringList{"loaded Parser plugin: libfake_alpha_a.so",
                                        "loaded Parser plugin: libFAKE_alpha_b.so",
                                        "loaded Parser plugin: libfake_both.so",
                                        "loaded Writer plugin: libfake_both.so",
                                        "loaded Writer plugin: libfake_zed.so"}));
  EXPECT_FALSE(QFile::exists(mark_)) << "a library of another program was loaded";

  // The first writer found in directory order becomes the default one.
  EXPECT_EQ(QSettings().value("Settings::monitor_current_logger").toString(), "Both");
}

TEST_F(PluginFolder, KeepsTheStoredWriterEvenWhenItIsNotInstalled)
{
  QSettings().setValue("Settings::monitor_current_logger", "Uninstalled");
  registerFolder();
  EXPECT_EQ(QSettings().value("Settings::monitor_current_logger").toString(), "Uninstalled");
}

TEST(PluginRegistry, FirstRegistrationOfANameWins)
{
  struct Dummy
  {
    int id;
  };
  Dummy first{1};
  Dummy second{2};
  auto& registry = PluginRegistry<Dummy>::instance();
  // The objects live on the stack while the registry keeps its pointers beyond this test, so the
  // deleter does nothing; the default one would delete stack memory.
  EXPECT_TRUE(registry.registerPlugin("x", std::shared_ptr<Dummy>(&first, [](Dummy*) {})));
  EXPECT_FALSE(registry.registerPlugin("x", std::shared_ptr<Dummy>(&second, [](Dummy*) {})));
  EXPECT_EQ(registry.get("x")->id, 1);
}

}  // namespace
