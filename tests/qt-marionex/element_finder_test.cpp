/*
 * Pins how ElementFinder turns a selector into a widget and a widget back into a path, and how the
 * "find" command lists matches as JSON. A table helper runs selectors against the widgets of
 * FixtureWindows and compares widget, error text and resolved path. A finder remembers what it
 * found: the first look-up reports the widget's canonical path, while an answer from the cache
 * reports the selector as it was given. Tests that need a fresh walk therefore take a new finder,
 * and the cache test reuses one finder while it changes the widgets underneath.
 */
#include "fixture_windows.h"

#include <marionex/command_executor.h>
#include <marionex/element_finder.h>
#include <marionex/error_codes.h>

#include <QJsonArray>

#include <gtest/gtest.h>

#include <QLineEdit>

#include "qt_printers.h"

using namespace marionex;

namespace
{

// One look-up and its outcome. A null expected widget means that the look-up must fail with
// exactly this error text.
struct SelectorCase
{
  QString selector;
  QWidget* expected;
  QString error;
};

// A selector may stand only once for each finder when it differs from the widget's canonical path:
// a second look-up would come from the cache and report the selector, which fails the resolvedPath
// check.
void expectCases(ElementFinder& finder, const QList<SelectorCase>& cases)
{
  for (const SelectorCase& c : cases)
  {
    const ElementFinder::FindResult found = finder.find(c.selector);
    EXPECT_EQ(found.widget, c.expected) << c.selector.toStdString();
    EXPECT_EQ(found.error, c.error) << c.selector.toStdString();
    // The wanted path is computed by pathFor() instead of being written into the table, so that
    // function needs the literal checks it gets in CanonicalPathsResolveBack. A failed look-up
    // must leave resolvedPath empty.
    EXPECT_EQ(found.resolvedPath, c.expected ? finder.pathFor(c.expected) : QString())
        << c.selector.toStdString();
  }
}

}  // namespace

TEST(ElementFinder, ResolvesEveryPrefixForm)
{
  FixtureWindows w;
  ElementFinder finder;
  // Classes match by their exact name: QAbstractButton finds nothing although the push buttons
  // derive from it. Texts and prefixes are case sensitive. "@Name:" is thus no name prefix but
  // falls through to the dialog role form, which lower-cases the whole rest, as the error text
  // shows.
  expectCases(finder, {
      {"", nullptr, "Empty selector"},
      {"@name:statusLabel", w.statusLabel, ""},
      {"@name:MainWindow", w.main.get(), ""},
      {"@name:missing", nullptr, "No widget with objectName 'missing'"},
      {"@class:QCheckBox", w.enableCheck, ""},
      {"@class:QMainWindow", w.main.get(), ""},
      {"@class:QAbstractButton", nullptr, "No widget with class 'QAbstractButton'"},
      {"@text:&OK", w.okButton, ""},
      {"@text:Ready", w.statusLabel, ""},
      {"@text:Options", w.optionsBox, ""},
      {"@text:ready", nullptr, "No widget with text 'ready'"},
      {"@accessible:Name field", w.nameEdit, ""},
      {"@accessible:Nobody", nullptr, "No widget with accessible name 'Nobody'"},
      {"@Name:statusLabel", nullptr, "No dialog button with role 'name:statuslabel' found in active window"},
  });

  // The mnemonic is part of the text: "OK" is not the "&OK" button.
  EXPECT_NE(finder.find("@text:OK").widget, w.okButton);
  // The dialog's standard Ok button can carry the plain text "OK" itself, so it is relabelled
  // before the test claims that no widget has that text.
  w.settingsButtons->button(QDialogButtonBox::Ok)->setText("Fine");
  expectCases(finder, {{"@text:OK", nullptr, "No widget with text 'OK'"}});
}

TEST(ElementFinder, ResolvesPaths)
{
  FixtureWindows w;
  ElementFinder finder;
  // The error quotes the whole path as given, not the segment at which the walk stopped.
  const auto missing = [](const QString& path) { return QString("No widget matching path '%1'").arg(path); };
  // Extra slashes are skipped, a segment matches an object name or a class, and it may skip
  // levels: "MainWindow/frame" passes over centralwidget. Below centralwidget the push buttons
  // count okButton 0, applyButton 1, deepButton 2. In optionsBox index 1 counts deepButton 0,
  // resetButton 1, so index 2 finds nothing. An index too large for an int gives the same button
  // as index 0. The first segment takes no index, and an index needs a name or class before it.
  expectCases(finder, {
      {"MainWindow/centralwidget/frame/QPushButton[1]", w.applyButton, ""},
      {"MainWindow/centralwidget/frame/QPushButton", w.okButton, ""},
      {"MainWindow/frame/QLabel", w.statusLabel, ""},
      {"//MainWindow//centralwidget/frame/", w.frame, ""},
      {"QMainWindow/centralwidget", w.central, ""},
      {"MainWindow/centralwidget/*", w.frame, ""},
      // No push button directly below centralwidget: the index counts over all descendants.
      {"MainWindow/centralwidget/QPushButton[2]", w.deepButton, ""},
      // One direct push button: index 0 is it, index 1 counts again over all descendants.
      {"MainWindow/optionsBox/QPushButton[0]", w.resetButton, ""},
      {"MainWindow/optionsBox/QPushButton[1]", w.resetButton, ""},
      {"MainWindow/optionsBox/QPushButton[2]", nullptr, missing("MainWindow/optionsBox/QPushButton[2]")},
      {"MainWindow/optionsBox/QPushButton[99999999999]", w.resetButton, ""},
      {"MainWindow[0]/centralwidget", nullptr, missing("MainWindow[0]/centralwidget")},
      {"MainWindow/frame/[1]", nullptr, missing("MainWindow/frame/[1]")},
      {"///", nullptr, missing("///")},
      {"#frame", nullptr, missing("#frame")},
  });
}

TEST(ElementFinder, CanonicalPathsResolveBack)
{
  FixtureWindows w;
  ElementFinder finder;
  EXPECT_EQ(finder.pathFor(nullptr), "");
  // An index appears only where siblings would share the segment: okButton and applyButton lie
  // side by side and get [0] and [1], while deepButton is the sole push button in its parent and
  // gets none.
  EXPECT_EQ(finder.pathFor(w.okButton), "MainWindow/centralwidget/frame/QPushButton[0]");
  EXPECT_EQ(finder.pathFor(w.applyButton), "MainWindow/centralwidget/frame/QPushButton[1]");
  EXPECT_EQ(finder.pathFor(w.deepButton), "MainWindow/centralwidget/optionsBox/inner/QPushButton");
  // The dialog is a window of its own but has the main window as parent, so its path starts at the
  // main window.
  EXPECT_EQ(finder.pathFor(w.settingsButtons), "MainWindow/settingsDialog/buttons");

  QWidget orphan;
  EXPECT_EQ(finder.pathFor(&orphan), "QWidget");

  // Siblings of one name, as a node widget's port editors are, each get a path of their own.
  QWidget twins;
  twins.setObjectName("twins");
  auto* first = new QLineEdit(&twins);
  auto* second = new QLineEdit(&twins);
  first->setObjectName("field");
  second->setObjectName("field");
  twins.show();
  EXPECT_EQ(finder.pathFor(second), "twins/field[1]");
  EXPECT_EQ(ElementFinder().find(finder.pathFor(first)).widget, first);
  EXPECT_EQ(ElementFinder().find(finder.pathFor(second)).widget, second);

  // The round trip must hold for each descendant, including widgets that Qt creates itself, such
  // as the buttons of a button box.
  QList<QWidget*> all = w.main->findChildren<QWidget*>();
  all.append(w.customDialog->findChildren<QWidget*>());
  for (QWidget* widget : all)
  {
    const QString path = finder.pathFor(widget);
    // A new finder has an empty cache, so the path has to be resolved by a walk.
    EXPECT_EQ(ElementFinder().find(path).widget, widget) << path.toStdString();
  }
}

TEST(ElementFinder, DialogRolesChooseAButtonOfTheActiveWindow)
{
  FixtureWindows w;
  QPushButton* ok = w.settingsButtons->button(QDialogButtonBox::Ok);
  QPushButton* cancel = w.settingsButtons->button(QDialogButtonBox::Cancel);

  // Roles are looked up in the active window, so each step activates its window first; this one
  // has no button box.
  QWidget plain;
  ASSERT_TRUE(FixtureWindows::activate(&plain));
  ElementFinder onPlain;
  expectCases(onPlain, {{"@ok", nullptr, "No dialog button with role 'ok' found in active window"}});

  // The main window's own child dialog holds the first button box below it, shown or not.
  ASSERT_TRUE(FixtureWindows::activate(w.main.get()));
  // The same finder failed on "@ok" just before. Failures must not be remembered, or the newly
  // active window would never be searched.
  expectCases(onPlain, {{"@ok", ok, ""}});
  EXPECT_EQ(onPlain.find("@ok").resolvedPath, "@ok");

  ASSERT_TRUE(FixtureWindows::activate(w.settingsDialog));
  ElementFinder onSettings;
  // Roles ignore case, and several share a button: accept and yes lead to Ok, close leads to
  // Cancel. A role without a fitting button fails rather than falling back to another one.
  expectCases(onSettings, {
      {"@ok", ok, ""},
      {"@OK", ok, ""},
      {"@accept", ok, ""},
      {"@yes", ok, ""},
      {"@cancel", cancel, ""},
      {"@close", cancel, ""},
      {"@help", nullptr, "No dialog button with role 'help' found in active window"},
      {"@Bogus", nullptr, "No dialog button with role 'bogus' found in active window"},
  });

  ASSERT_TRUE(FixtureWindows::activate(w.customDialog.get()));
  ElementFinder onCustom;
  expectCases(onCustom, {{"@ok", w.goButton, ""}, {"@yes", w.goButton, ""}, {"@save", w.goButton, ""}});

  // The cache of the earlier finder must not answer with the settings dialog's button now.
  EXPECT_EQ(onSettings.find("@ok").widget, w.goButton);
}

TEST(ElementFinder, CacheAnswersWithTheSelectorUntilTheWidgetNoLongerMatches)
{
  FixtureWindows w;
  ASSERT_TRUE(FixtureWindows::activate(w.main.get()));
  ElementFinder finder;

  // The two answers differ in resolvedPath alone, canonical path first and selector second. The
  // steps below use this to tell a walk from a cache hit.
  const ElementFinder::FindResult first = finder.find("@name:statusLabel");
  EXPECT_EQ(first.resolvedPath, "MainWindow/centralwidget/frame/statusLabel");
  const ElementFinder::FindResult second = finder.find("@name:statusLabel");
  EXPECT_EQ(second.widget, w.statusLabel);
  EXPECT_EQ(second.resolvedPath, "@name:statusLabel");

  // Renamed: the name now belongs to another widget.
  w.statusLabel->setObjectName("oldLabel");
  w.nameEdit->setObjectName("statusLabel");
  EXPECT_EQ(finder.find("@name:statusLabel").widget, w.nameEdit);

  // New text.
  ASSERT_EQ(finder.find("@text:Apply").widget, w.applyButton);
  // The cached button loses the text before the other one gains it, so the cache has to compare
  // the text again to notice.
  w.applyButton->setText("Applied");
  w.okButton->setText("Apply");
  EXPECT_EQ(finder.find("@text:Apply").widget, w.okButton);

  // Moved elsewhere: the path no longer leads to it.
  ASSERT_EQ(finder.find("MainWindow/centralwidget/frame/QLabel").widget, w.statusLabel);
  // Getting the selector back proves that the entry is cached before the label moves. Without this
  // check the next look-up could pass by a plain walk.
  ASSERT_EQ(finder.find("MainWindow/centralwidget/frame/QLabel").resolvedPath, "MainWindow/centralwidget/frame/QLabel");
  w.statusLabel->setParent(w.optionsBox);
  EXPECT_EQ(finder.find("MainWindow/centralwidget/frame/QLabel").widget, nullptr);

  // Hidden: looked up afresh (and, since look-ups ignore visibility, found again by a fresh walk).
  ASSERT_EQ(finder.find("@class:QCheckBox").widget, w.enableCheck);
  ASSERT_EQ(finder.find("@class:QCheckBox").resolvedPath, "@class:QCheckBox");
  w.enableCheck->hide();
  const ElementFinder::FindResult hidden = finder.find("@class:QCheckBox");
  EXPECT_EQ(hidden.widget, w.enableCheck);
  // The canonical path shows that the entry was dropped and the widget found by a new walk.
  EXPECT_EQ(hidden.resolvedPath, "MainWindow/centralwidget/optionsBox/enableCheck");

  // Destroyed.
  ASSERT_EQ(finder.find("@name:resetButton").widget, w.resetButton);
  delete w.resetButton;
  const ElementFinder::FindResult gone = finder.find("@name:resetButton");
  EXPECT_EQ(gone.widget, nullptr);
  EXPECT_EQ(gone.error, "No widget with objectName 'resetButton'");
}

// Runs "find" through the executor's dispatch. The executor lives as long as the test, so its
// cache carries over from one command to the next.
class FindCommandTest : public ::testing::Test
{
protected:
  QJsonObject find(const QJsonObject& params) { return executor_.dispatch("find", params); }

  static QStringList paths(const QJsonObject& result)
  {
    QStringList list;
    for (const QJsonValue& match : result.value("matches").toArray())
    {
      list.append(match.toObject().value("path").toString());
    }
    return list;
  }

  FixtureWindows w_;
  CommandExecutor executor_;
};

TEST_F(FindCommandTest, ListsMatchesWithinTheLimits)
{
  // The new labels have no object name, so their paths use class and index. The index also counts
  // the named statusLabel, which is why they become QLabel[1] and QLabel[2].
  new QLabel("two", w_.frame);
  auto* hidden = new QLabel("three", w_.frame);
  // Children count as visible only once their window is shown, so the window is shown first and
  // the one label hidden afterwards.
  w_.main->show();
  hidden->hide();
  const QString frame = "MainWindow/centralwidget/frame/";

  const QJsonObject limited = find({{"query", "@class:QLabel"}, {"max_results", 2}});
  EXPECT_EQ(limited.value("count"), 2);
  EXPECT_EQ(paths(limited), (QStringList{frame + "statusLabel", frame + "QLabel[1]"}));
  EXPECT_EQ(limited.value("matches").toArray().at(1),
            (QJsonObject{{"path", frame + "QLabel[1]"}, {"class", "QLabel"}, {"objectName", ""}}));

  EXPECT_EQ(paths(find({{"query", "@class:QLabel"}})),
            (QStringList{frame + "statusLabel", frame + "QLabel[1]", frame + "QLabel[2]"}));
  EXPECT_EQ(paths(find({{"query", "@class:QLabel"}, {"visible_only", true}})),
            (QStringList{frame + "statusLabel", frame + "QLabel[1]"}));
  // A limit that is no whole number is ignored, giving the full three matches; a limit of 0 still
  // gives one.
  EXPECT_EQ(paths(find({{"query", "@class:QLabel"}, {"max_results", 1.5}})).size(), 3);
  EXPECT_EQ(paths(find({{"query", "@class:QLabel"}, {"max_results", 0}})), (QStringList{frame + "statusLabel"}));
  EXPECT_EQ(paths(find({{"query", "@text:two"}})), (QStringList{frame + "QLabel[1]"}));
  EXPECT_EQ(paths(find({{"query", "@class:QMainWindow"}})), (QStringList{"MainWindow"}));
}

TEST_F(FindCommandTest, SingleFormsGiveAtMostOneMatch)
{
  const QJsonObject first = find({{"query", "@name:statusLabel"}, {"max_results", 5}});
  EXPECT_EQ(first.value("count"), 1);
  EXPECT_EQ(paths(first), (QStringList{"MainWindow/centralwidget/frame/statusLabel"}));
  // The repeated query is answered from the executor's cache, so the path is now the selector. The
  // class queries above keep giving canonical paths when repeated.
  EXPECT_EQ(paths(find({{"query", "@name:statusLabel"}})), (QStringList{"@name:statusLabel"}));

  // No match is a normal result with a count of 0, not an error.
  EXPECT_EQ(find({{"query", "@name:nothing"}}), (QJsonObject{{"matches", QJsonArray()}, {"count", 0}}));

  const QJsonObject missing = commandError(errors::InvalidParams, "Missing 'query' parameter");
  EXPECT_EQ(find({}), missing);
  EXPECT_EQ(find({{"query", 3}}), missing);
  EXPECT_EQ(find({{"query", ""}}), missing);
}
