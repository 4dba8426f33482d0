/*
 * Checks the steps that come before trees are stored: reading a file into a contents record,
 * choosing its main tree, numbering new files, and deciding which includes to load and whether to
 * ask. ReadTreeFile returns its result or an error and leaves storing the trees to the caller,
 * although it does register the file's models in the controller. The other functions take their
 * input as arguments, so most are run over tables of cases without a fixture. The include question
 * also depends on QSettings, which its test resets before each case.
 */
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "data_controller_fixture.h"
#include "editor/file_hierarchy.h"
#include "editor/tree_file_reader.h"
#include "file_fixture.h"

using test_support::ControllerTest;

namespace
{
using test_support::readFile;
using test_support::writeFile;

// Fixture for the tests that need a controller; the base class provides it, and storeTrees() fills
// it without touching the disk.
class TreeFileReaderTest : public ControllerTest
{
protected:
  void SetUp() override
  {
    ControllerTest::SetUp();
    // Nobody defines a missing model.
    controller.setModelDialogs(std::make_shared<test_support::FakeModelDialogs>());
  }

  QTemporaryDir dir;
};

TEST_F(TreeFileReaderTest, ReadsTheFileLayout)
{
  // Packs the special cases into one file: an include without a path, a repeated include, trees
  // out of name order and a model defined by the file itself.
  const QString path = writeFile(dir, "main.xml",
                                 "<root BRNCR_format=\"4\" main_tree_to_execute=\"B\">"
                                 "<include path=\"../common.xml\"/><include/><include path=\"/abs/x.xml\"/>"
                                 "<include path=\"../common.xml\"/>"
                                 "<TreeNodesModel><Action ID=\"Custom\"/></TreeNodesModel>"
                                 "<BehaviorTree ID=\"B\"><Custom/></BehaviorTree>"
                                 "<BehaviorTree ID=\"A\"><AlwaysSuccess/></BehaviorTree></root>");
  const auto contents = ReadTreeFile(controller, path);
  ASSERT_TRUE(contents.has_value()) << contents.error();
  EXPECT_EQ(contents->filePath, path);
  EXPECT_FALSE(contents->newFile);
  EXPECT_EQ(contents->mainTreeAttribute, std::optional<QString>("B"));
  // The tag without a path is left out. The others keep their order, their repetition and their
  // spelling; "../common.xml" is not resolved at this stage.
  EXPECT_EQ(contents->includes, (QList<QString>{"../common.xml", "/abs/x.xml", "../common.xml"}));
  // Keys are sorted by name, while the file has B first.
  EXPECT_EQ(contents->trees.keys(), (QStringList{"A", "B"}));
  // The file's models do go into the controller while reading, since the trees could not be built
  // without them.
  EXPECT_TRUE(controller.findModel("Custom").has_value());
  EXPECT_TRUE(controller.trees().empty());  // reading stores no tree

  // A relative path is made absolute before anything else.
  const QString previous = QDir::currentPath();
  // The current directory is shared by the whole process. It is put back right after the call and
  // before the next assertion, so a failure cannot leave later tests in a directory that is about
  // to be deleted.
  QDir::setCurrent(dir.path());
  const auto relative = ReadTreeFile(controller, "main.xml");
  QDir::setCurrent(previous);
  ASSERT_TRUE(relative.has_value());
  EXPECT_EQ(relative->filePath, path);

  const auto fresh = ReadTreeFile(controller, ":/resources/untitled.xml");
  ASSERT_TRUE(fresh.has_value()) << fresh.error();
  EXPECT_TRUE(fresh->newFile);
  // The reader marks the template as a new file but keeps its path; the number is added separately
  // by UntitledFilePath.
  EXPECT_EQ(fresh->filePath, ":/resources/untitled.xml");
  EXPECT_EQ(fresh->trees.keys(), QStringList{"Untitled"});
  // No attribute is reported as an empty optional, which ChooseMainTree can tell from an attribute
  // that is present.
  EXPECT_FALSE(fresh->mainTreeAttribute.has_value());
}

TEST_F(TreeFileReaderTest, FailedReadChangesNoTree)
{
  const struct
  {
    const char* label;
    QByteArray content;
    // The message tells how far the read came: the first two cases fail on the document or its
    // root, the last two on a node without a model and an Inverter without a child.
    std::string error;
  } cases[] = {
    {"not XML", "<root", "Couldn't open the xml file"},
    {"no root", "<other/>", "Couldn't open the xml file"},
    {"unknown model", "<root BRNCR_format=\"4\"><BehaviorTree ID=\"T\"><Unknown/></BehaviorTree></root>",
     "Couldn't read the trees"},
    {"broken tree", "<root BRNCR_format=\"4\"><BehaviorTree ID=\"T\"><Inverter/></BehaviorTree></root>",
     "Couldn't read the trees"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.label);
    const QString path = writeFile(dir, "bad.xml", c.content);
    // Stored under the same path as the broken file, so a read that cleared the file's old trees
    // too early would lose "Kept" and be noticed.
    storeTrees(path, "<root BRNCR_format=\"4\"><BehaviorTree ID=\"Kept\"><AlwaysSuccess/></BehaviorTree></root>");
    // Copied before the read, so the comparison below is against the earlier state.
    const auto before = controller.trees();
    const auto contents = ReadTreeFile(controller, path);
    ASSERT_FALSE(contents.has_value());
    EXPECT_EQ(contents.error(), c.error);
    EXPECT_EQ(controller.trees(), before);
    // A failed read does not rewrite the file either.
    EXPECT_EQ(readFile(path), c.content);
  }
  // A file that does not exist gives the same message as one that cannot be parsed.
  const auto missing = ReadTreeFile(controller, dir.filePath("missing.xml"));
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "Couldn't open the xml file");
}

// Without an attribute, a main tree is chosen only if the file leaves no doubt. With A using B, A
// is chosen; if A and B both use C there are two roots and the result is empty. A tree C that
// refers to itself spoils the choice even though A is a clear root over B.
TEST_F(TreeFileReaderTest, MainTreeRules)
{
  const struct
  {
    const char* label;
    std::string trees;
    // Taken as it stands, even if no such tree exists: the first case names "Other" in a file that
    // has just "Only".
    std::optional<QString> attribute;
    QString mainTree;
  } cases[] = {
    {"attribute wins", "<BehaviorTree ID=\"Only\"><AlwaysSuccess/></BehaviorTree>", "Other", "Other"},
    {"only tree", "<BehaviorTree ID=\"Only\"><AlwaysSuccess/></BehaviorTree>", {}, "Only"},
    {"master tree",
     "<BehaviorTree ID=\"B\"><AlwaysSuccess/></BehaviorTree><BehaviorTree ID=\"A\"><SubTree ID=\"B\"/></BehaviorTree>", {},
     "A"},
    {"cycle", "<BehaviorTree ID=\"A\"><SubTree ID=\"B\"/></BehaviorTree><BehaviorTree ID=\"B\"><SubTree ID=\"A\"/></BehaviorTree>",
     {}, ""},
    {"self reference beside a master",
     "<BehaviorTree ID=\"A\"><SubTree ID=\"B\"/></BehaviorTree><BehaviorTree ID=\"B\"><AlwaysSuccess/></BehaviorTree>"
     "<BehaviorTree ID=\"C\"><SubTree ID=\"C\"/></BehaviorTree>",
     {}, ""},
    {"two roots",
     "<BehaviorTree ID=\"A\"><SubTree ID=\"C\"/></BehaviorTree><BehaviorTree ID=\"B\"><SubTree ID=\"C\"/></BehaviorTree>"
     "<BehaviorTree ID=\"C\"><AlwaysSuccess/></BehaviorTree>",
     {}, ""},
    {"unrelated trees",
     "<BehaviorTree ID=\"A\"><AlwaysSuccess/></BehaviorTree><BehaviorTree ID=\"B\"><AlwaysSuccess/></BehaviorTree>", {}, ""},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.label);
    // Each case gets a path of its own because the trees of earlier cases stay in the controller.
    // Names and references are then looked up for this file alone.
    const QString file = QStringLiteral("/case/%1.xml").arg(c.label);
    storeTrees(file, "<root BRNCR_format=\"4\">" + c.trees + "</root>");
    const auto analysis = vantu::analyzeTreeHierarchy(FileSubtreeReferences(controller.trees(), file, nullptr));
    EXPECT_EQ(ChooseMainTree(c.attribute, controller.getTreenamesByFile(file), analysis), c.mainTree);
  }
}

// The lowest number whose file name is not in use wins. With untitled_2.xml present the result is
// untitled_1.xml, so gaps are filled.
TEST(TreeFileReading, UntitledNumbering)
{
  const struct
  {
    const char* label;
    QString templatePath;
    // Compared by file name without the directory, so /home/u/untitled_1.xml also takes number 1.
    // The whole name counts: untitled_1.btproj.xml does not block untitled_1.xml, and
    // untitled_1.xml does not block untitled_v3_1.xml.
    std::set<QString> files;
    QString path;
  } cases[] = {
    {"first", ":/resources/untitled.xml", {}, ":/resources/untitled_1.xml"},
    {"second", ":/resources/untitled.xml", {":/resources/untitled_1.xml"}, ":/resources/untitled_2.xml"},
    {"any directory counts", ":/resources/untitled.xml", {"/home/u/untitled_1.xml"}, ":/resources/untitled_2.xml"},
    {"gap is reused", ":/resources/untitled.xml", {":/resources/untitled_2.xml"}, ":/resources/untitled_1.xml"},
    {"other names", ":/resources/untitled.xml", {"/a/untitled.xml", "/a/untitled_1.btproj.xml"},
     ":/resources/untitled_1.xml"},
    {"format 3", ":/resources/untitled_v3.xml", {":/resources/untitled_1.xml"}, ":/resources/untitled_v3_1.xml"},
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(UntitledFilePath(c.templatePath, c.files), c.path) << c.label;
  }
}

TEST(TreeFileReading, IncludeCandidates)
{
  QTemporaryDir dir;
  const QString good = writeFile(dir, "good.xml", "<root/>");
  const QString loaded = writeFile(dir, "loaded.xml", "<root/>");
  // Left out because of its suffix: the match on "xml" is case-sensitive.
  const QString upper = writeFile(dir, "upper.XML", "<root/>");
  // A directory with a fitting name, to show that the name alone is not enough.
  QDir(dir.path()).mkdir("folder.xml");
  const std::set<QString> includes{good, loaded, upper, dir.filePath("folder.xml"), dir.filePath("missing.xml")};
  // Of five paths one remains: the others are already loaded, have the wrong suffix, are a
  // directory or do not exist.
  EXPECT_EQ(IncludeCandidates(includes, {loaded}), std::set<QString>{good});
}

TEST(TreeFileReading, IncludeQuestionFollowsTheSetting)
{
  const struct
  {
    const char* label;
    QVariant stored;  // invalid: nothing stored
    bool nested;
    bool headless;
    // The first value is whether to load, the second whether "Do not ask again" was ticked.
    std::optional<IncludeQuestionAnswer> answer;  // none: must not be asked
    bool load;
    // The setting changes in one case, a yes with the box ticked, which stores "always". A no with
    // the box ticked stores nothing, so the question comes back next time.
    QString storedAfter;
  } cases[] = {
    {"default asks, no", {}, false, false, IncludeQuestionAnswer{false, true}, false, ""},
    {"ask yes", "ask", false, false, IncludeQuestionAnswer{true, false}, true, "ask"},
    {"ask yes, do not ask again", "ask", false, false, IncludeQuestionAnswer{true, true}, true, "always"},
    {"nested never asks", "ask", true, false, {}, true, "ask"},
    {"headless never asks", "ask", false, true, {}, true, "ask"},
    {"never", "never", false, false, {}, false, "never"},
    {"always", "always", false, false, {}, true, "always"},
    {"unknown value loads", "sometimes", false, false, {}, true, "sometimes"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.label);
    QSettings settings;
    settings.clear();
    // An invalid value leaves the key absent, which is the state of a first start and is treated
    // like "ask".
    if (c.stored.isValid())
    {
      settings.setValue("Settings::autoload_includes", c.stored);
    }
    int asked = 0;
    // The callback takes the place of the message box and counts its calls. Where no answer is
    // planned it returns a default one, so an unwanted question shows up in the count instead of
    // throwing.
    const bool load = ShouldLoadIncludes(c.nested, c.headless, [&] {
      ++asked;
      return c.answer.value_or(IncludeQuestionAnswer{});
    });
    EXPECT_EQ(load, c.load);
    EXPECT_EQ(asked, c.answer ? 1 : 0);
    // Read through a new QSettings object, so the check sees what was stored and not just what the
    // local object was given.
    EXPECT_EQ(QSettings().value("Settings::autoload_includes").toString(), c.storedAfter);
  }
}

TEST(TreeFileReading, IncludeQuestionBox)
{
  // The box is built but not shown, so its texts and buttons can be checked without waiting for a
  // user.
  const auto box = CreateIncludeQuestion(nullptr);
  EXPECT_EQ(box->windowTitle(), QGuiApplication::applicationDisplayName());
  // Needed beside the comparison above, which would also hold if both names were empty.
  EXPECT_FALSE(box->windowTitle().isEmpty());
  EXPECT_EQ(box->icon(), QMessageBox::Question);
  EXPECT_EQ(box->text(), "The loading file(s) contains some include tags which are not loaded yet;\n"
                         "Do you want to load them all with their nested includes?");
  EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
  // Fatal, because the checks below dereference the check box.
  ASSERT_NE(box->checkBox(), nullptr);
  EXPECT_EQ(box->checkBox()->text(), "Do not ask again.");
  EXPECT_EQ(box->checkBox()->toolTip(), "You can change this in Preferences.");
  EXPECT_FALSE(box->checkBox()->isChecked());
}
}  // namespace
