/*
 * Checks that the recent files are the same in the menu and in the settings, and that their
 * actions open files. A test stores a list and has the mode read it with init, or hands files to
 * updateRecentFileMenu, and then reads the menu back. Replaced actions are deleted through posted
 * events, so the tests deliver those events before they look at the menu again.
 */
#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

#include "editor_mode_fixture.h"

namespace
{
const char* const kKey = "Editor.recentlyLoadedDatafile";

// Both ends are included: numbered(1, 10) gives ten paths. The list is empty when from is greater
// than to.
QStringList numbered(int from, int to)
{
  QStringList files;
  for (int i = from; i <= to; ++i)
  {
    files.append(QString("/p/f%1.xml").arg(i));
  }
  return files;
}

class EditorRecentFilesTest : public test_support::EditorWiringFixture
{
protected:
  QMenu* menu() const { return inPanel<QMenu>("menuRecentFiles"); }

  // The files stand in front of the first separator, so the walk stops there. With no recent files
  // the separator comes first and the result is empty.
  QList<QAction*> entries() const
  {
    QList<QAction*> found;
    for (QAction* action : menu()->actions())
    {
      if (action->isSeparator())
      {
        break;
      }
      found.append(action);
    }
    return found;
  }

  QStringList entryTexts() const
  {
    QStringList texts;
    for (const QAction* action : entries())
    {
      texts.append(action->text());
    }
    return texts;
  }
};

TEST_F(EditorRecentFilesTest, MenuMirrorsTheStoredList)
{
  struct Case
  {
    const char* what;
    QStringList stored;
    std::function<void(EditorMode&)> act;
    QStringList expected;
  };
  // The list holds ten paths, newest first. With f1 to f10 stored, adding f11 gives f11, f1 to f9,
  // and f10 falls off the end.
  const std::vector<Case> cases{
    {"nothing stored", {}, [](EditorMode&) {}, {}},
    {"the stored list comes back", {"/p/a.xml", "/p/b.xml"}, [](EditorMode&) {}, {"/p/a.xml", "/p/b.xml"}},
    {"a reopened file moves to the top",
     {"/p/a.xml", "/p/b.xml", "/p/c.xml"},
     [](EditorMode& m) { m.updateRecentFileMenu({"/p/c.xml"}); },
     {"/p/c.xml", "/p/a.xml", "/p/b.xml"}},
    {"an eleventh file drops the oldest", numbered(1, 10), [](EditorMode& m) { m.updateRecentFileMenu({"/p/f11.xml"}); },
     QStringList{"/p/f11.xml"} + numbered(1, 9)},
    {"letter case makes another entry",
     {"/p/A.xml"},
     [](EditorMode& m) { m.updateRecentFileMenu({"/p/a.xml"}); },
     {"/p/a.xml", "/p/A.xml"}},
    {"a longer stored list is cut", numbered(1, 12), [](EditorMode&) {}, numbered(1, 10)},
    {"Clear empties the list",
     {"/p/a.xml", "/p/b.xml"},
     [this](EditorMode&) { menu()->actions().back()->trigger(); },
     {}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    // The order matters: clearing removes what the previous case left in the menu and the
    // settings, then the case's list is stored, and only then does init read it.
    mode->onClearRecentFiles();
    QSettings().setValue(kKey, c.stored);
    mode->init();
    c.act(*mode);
    // No event loop runs here, so deferred deletions wait until they are sent by hand. Otherwise
    // the count of child actions below would include the replaced ones.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(entryTexts(), c.expected);
    EXPECT_EQ(QSettings().value(kKey).toStringList(), c.expected);
    EXPECT_EQ(inPanel<QPushButton>("buttonRecent")->isEnabled(), !c.expected.isEmpty());
    // Only the top entry carries the shortcut; the menu ends with its separator and "Clear".
    const auto shown = entries();
    for (qsizetype i = 0; i < shown.size(); ++i)
    {
      EXPECT_EQ(shown.at(i)->shortcut(), i == 0 ? QKeySequence("Ctrl+Shift+R") : QKeySequence()) << i;
    }
    const auto all = menu()->actions();
    ASSERT_EQ(all.size(), shown.size() + 2);
    EXPECT_TRUE(all.at(all.size() - 2)->isSeparator());
    EXPECT_EQ(all.back()->objectName(), "actionClearRecentFiles");
    // Replaced entries are gone, not only hidden: the mode holds its three actions and the entries.
    EXPECT_EQ(mode->findChildren<QAction*>(Qt::FindDirectChildrenOnly).size(), shown.size() + 3);
  }
}

TEST_F(EditorRecentFilesTest, EntriesOpenTheirFiles)
{
  QTemporaryDir dir;
  const QString present = dir.filePath("present.xml");
  const QString gone = dir.filePath("gone.xml");
  QFile file(present);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("<root BRNCR_format=\"4\"><BehaviorTree ID=\"Main\"><AlwaysSuccess/></BehaviorTree></root>");
  file.close();
  mode->updateRecentFileMenu({gone, present});

  // The present file is second. Opening it moves it to the top, so the missing file is at index 1
  // from here on.
  entries().at(1)->trigger();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(controller.getTreenamesByFile(present), QList<QString>{"Main"});
  EXPECT_EQ(entryTexts(), (QStringList{present, gone}));

  // The shortcut opens the top entry, wherever the window holds the editor's actions.
  QWidget window;
  window.addActions(mode->shortcutActions());
  window.show();
  window.activateWindow();
  // A window shortcut fires only while its window is active, so the key press has to wait for
  // that.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // The trees are taken out first, so finding them again proves that the shortcut opened the file.
  controller.removeTreesByFilename(present);
  QTest::keyClick(window.windowHandle(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(controller.getTreenamesByFile(present), QList<QString>{"Main"});

  // A file that has gone stays where it is.
  entries().at(1)->trigger();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(entryTexts(), (QStringList{present, gone}));
}
}  // namespace
