/*
 * Checks how stored trees become file text and how that text reaches the disk. TreeFileToXML takes
 * the controller's tree map, a file path, a header and the write settings, and returns the text or
 * an error without touching a file. The tests compare the text through layoutOf, which reduces it
 * to a list of its top-level parts, or read it back into trees. WriteFileAtomically,
 * PlainSaveTarget and NewFileTemplatePath need no controller and are tested on their own.
 */
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <tinyxml2.h>

#include "data_controller_fixture.h"
#include "editor/tree_file_writer.h"
#include "test_support.h"
#include "xml_layout.h"

using test_support::ControllerTest;
using test_support::kModelsComment;
using test_support::layoutOf;

namespace
{
// Fixture with two stored files: main.xml, whose trees share a model that is not built in, and
// other.xml, which uses built-in models only.
class TreeFileWriterTest : public ControllerTest
{
protected:
  void SetUp() override
  {
    ControllerTest::SetUp();
    // "Shared" is used by both trees of main.xml and "Unused" by none. The expected layouts list
    // just "Shared", so a model is written because a tree of the file uses it, not because it is
    // known.
    ASSERT_TRUE(loadModels("<root BRNCR_format=\"4\"><TreeNodesModel>"
                           "<Action ID=\"Shared\"><input_port name=\"goal\"/></Action>"
                           "<Condition ID=\"Unused\"/></TreeNodesModel></root>",
                           true));
    // Tree b is stored before a, so the expected order a, b shows that the writer sorts by name.
    storeTrees("/data/trees/main.xml",
               "<root BRNCR_format=\"4\">"
               "<BehaviorTree ID=\"b\"><Sequence><Shared goal=\"{g}\"/><AlwaysSuccess/></Sequence></BehaviorTree>"
               "<BehaviorTree ID=\"a\"><Shared goal=\"x\"/></BehaviorTree></root>");
    storeTrees("/data/trees/other.xml",
               "<root BRNCR_format=\"4\"><BehaviorTree ID=\"plain\"><AlwaysFailure/></BehaviorTree></root>");
  }

  QByteArray write(const QString& file, const TreeFileHeader& header, const TreeFileWriteSettings& settings = {})
  {
    auto xml = TreeFileToXML(controller.trees(), file, header, settings);
    // A fatal assertion needs a function returning void, so this one is not fatal. On an error the
    // caller gets an empty array, and its own checks then fail as well.
    EXPECT_TRUE(xml.has_value()) << (xml ? "" : xml.error());
    return xml.value_or(QByteArray());
  }
};

TEST_F(TreeFileWriterTest, FileLayout)
{
  // One absolute path near the file, one relative path and one absolute path elsewhere. Made local
  // to /data/trees, they become "../common.xml", "sub/local.xml" unchanged, and
  // "../../elsewhere/x.xml".
  const QList<QString> includes{"/data/common.xml", "sub/local.xml", "/elsewhere/x.xml"};
  struct Case
  {
    const char* label;
    QString file;
    // Format, main tree and includes, in that order. The writer takes all three from here rather
    // than from the controller.
    TreeFileHeader header;
    // The four flags are indent, old_xml, omit_empty and local_includes; empty braces leave the
    // defaults.
    TreeFileWriteSettings settings;
    QString attributes;
    // One entry per child of the root, in file order. A bare "models:" means the models element is
    // written even if it has nothing to list.
    QStringList layout;
  } cases[] = {
    {"trees by name, a shared model once",
     "/data/trees/main.xml",
     {BT::BRNCR_4, "", {}},
     {},
     "BRNCR_format=4;",
     {"tree:a", "tree:b", kModelsComment, "models:Shared"}},
    {"built-in models only",
     "/data/trees/other.xml",
     {BT::BRNCR_4, "plain", {}},
     {},
     "BRNCR_format=4;main_tree_to_execute=plain;",
     {"tree:plain", kModelsComment, "models:"}},
    {"separators of the older syntax",
     "/data/trees/main.xml",
     {BT::BRNCR_3, "", {}},
     {true, true, false, false},
     "BRNCR_format=3;",
     {"comment: ////////// ", "tree:a", "comment: ////////// ", "tree:b", kModelsComment, "models:Shared"}},
    {"includes as stored",
     "/data/trees/other.xml",
     {BT::BRNCR_4, "", includes},
     {},
     "BRNCR_format=4;",
     {"include:/data/common.xml", "include:sub/local.xml", "include:/elsewhere/x.xml", "tree:plain", kModelsComment,
      "models:"}},
    {"absolute includes made local",
     "/data/trees/other.xml",
     {BT::BRNCR_4, "", includes},
     {false, false, false, true},
     "BRNCR_format=4;",
     {"include:../common.xml", "include:sub/local.xml", "include:../../elsewhere/x.xml", "tree:plain",
      kModelsComment, "models:"}},
    {"a file without trees",
     "/data/none.xml",
     {BT::BRNCR_4, "", {"a.xml"}},
     {},
     "BRNCR_format=4;",
     {"include:a.xml", kModelsComment, "models:"}},
  };
  // The file without trees belongs to the table too: it still gives a complete document with its
  // includes and the models part, not an error.
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.label);
    QString attributes;
    const QByteArray xml = write(c.file, c.header, c.settings);
    EXPECT_EQ(layoutOf(xml, &attributes), c.layout);
    EXPECT_EQ(attributes, c.attributes);
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
  }
}

TEST_F(TreeFileWriterTest, SettingsReachTheText)
{
  const QByteArray indented = write("/data/trees/main.xml", {});
  const QByteArray plain = write("/data/trees/main.xml", {}, {false, false, false, false});
  EXPECT_NE(indented, plain);
  // The two texts differ, yet their layout is the same, so indentation does not change which parts
  // are written.
  EXPECT_EQ(layoutOf(indented), layoutOf(plain));
  EXPECT_TRUE(indented.contains("\n  <BehaviorTree"));

  // A port without default and without value is written unless empty values are omitted.
  storeTrees("/data/e.xml", "<root BRNCR_format=\"4\"><BehaviorTree ID=\"e\"><Shared/></BehaviorTree></root>");
  EXPECT_TRUE(write("/data/e.xml", {}).contains("goal=\"\""));
  // The third flag drops the attribute altogether instead of writing goal="".
  EXPECT_FALSE(write("/data/e.xml", {}, {true, false, true, false}).contains("goal="));

  QSettings settings;
  // All four values are the opposite of the defaults checked further down, so a key that was not
  // read would be noticed.
  settings.setValue("Settings::indent_XML", false);
  settings.setValue("Settings::old_XML", true);
  settings.setValue("Settings::omit_empty", true);
  settings.setValue("Editor::resolveAbsoluteIncludesToLocal", true);
  const TreeFileWriteSettings stored = TreeFileWriteSettings::fromSettings();
  EXPECT_FALSE(stored.indent);
  EXPECT_TRUE(stored.old_xml);
  EXPECT_TRUE(stored.omit_empty);
  EXPECT_TRUE(stored.local_includes);
  // Brings back the state with nothing stored, both for the check of the defaults and for the
  // tests that follow.
  settings.clear();
  const TreeFileWriteSettings defaults = TreeFileWriteSettings::fromSettings();
  EXPECT_TRUE(defaults.indent);
  EXPECT_FALSE(defaults.old_xml || defaults.omit_empty || defaults.local_includes);
}

TEST_F(TreeFileWriterTest, WrittenFileReadsBackToTheSameTrees)
{
  const QByteArray xml = write("/data/trees/main.xml", {BT::BRNCR_4, "b", {"x.xml"}});
  // The text is read into a separate map, so the originals in the controller stay available for
  // the comparison.
  DataController::TreeMap trees;
  ASSERT_TRUE(readTrees(xml.toStdString(), trees));
  ASSERT_EQ(trees.keys(), (QStringList{"a", "b"}));
  const auto original = controller.findTree(TreeID{"/data/trees/main.xml", "b"}, true);
  // Both hashes are computed afresh before they are compared; a stored hash reflects the tree as
  // it was at the last updateHash().
  original->updateHash();
  trees["b"]->updateHash();
  EXPECT_EQ(trees["b"]->hash, original->hash);
}

TEST_F(TreeFileWriterTest, UnwritableModelFailsBeforeAnythingIsWritten)
{
  auto undefined = std::make_shared<vantu::NodeModel>();
  undefined->name = "Mystery";
  // A node type that cannot be written as a model. The tree is built by hand and put straight into
  // the controller, so it does not have to pass the reader first.
  undefined->type = BT::NodeType::UNDEFINED;
  auto tree = test_support::makeTree("m", {undefined});
  controller.insertTree(TreeID{"/data/m.xml", "m"}, tree);
  const auto xml = TreeFileToXML(controller.trees(), "/data/m.xml", {}, {});
  ASSERT_FALSE(xml.has_value());
  // Searches for the model's name rather than the full message, so the wording may change but the
  // user still learns which model is at fault.
  EXPECT_NE(xml.error().find("Mystery"), std::string::npos);
}

TEST(TreeFileWriting, AtomicWrite)
{
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("tree.xml");
  ASSERT_TRUE(WriteFileAtomically(path, "first"));
  // The second write replaces an existing file, and the content read below is the new text alone.
  ASSERT_TRUE(WriteFileAtomically(path, "second"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "second");
  // Closed here because the same object is opened again further down, which QFile refuses while it
  // is still open.
  file.close();

  const struct
  {
    const char* label;
    QString path;
  } failures[] = {
    {"missing directory", dir.filePath("missing/tree.xml")},
    {"resource path", ":/resources/untitled_1.xml"},
  };
  // Neither place can take a file: the directory does not exist, and Qt resources are read-only.
  // Both must come back as an error with a text, not as a crash or a silent success.
  for (const auto& f : failures)
  {
    SCOPED_TRACE(f.label);
    const vantu::Valid written = WriteFileAtomically(f.path, "x");
    ASSERT_FALSE(written.has_value());
    EXPECT_FALSE(written.error().empty());
  }

  // A read-only directory refuses the new file and keeps the old one whole (unless the user may
  // write anywhere).
  QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  // Asked from the system rather than assumed, because a user such as root can write in spite of
  // the permissions. The checks below are then skipped.
  const bool protectedDir = !QFileInfo(dir.path()).isWritable();
  const vantu::Valid refused = WriteFileAtomically(path, "third");
  // Write permission is given back before anything is asserted, so a failed check cannot leave a
  // directory that QTemporaryDir is unable to remove.
  QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  if (protectedDir)
  {
    EXPECT_FALSE(refused.has_value());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Not just refused: the earlier content must still be complete, with no part of "third" in it.
    EXPECT_EQ(file.readAll(), "second");
  }

  // A read-only file is refused as well.
  const QString locked = dir.filePath("locked.xml");
  ASSERT_TRUE(WriteFileAtomically(locked, "kept"));
  QFile::setPermissions(locked, QFileDevice::ReadOwner);
  // Replacing a file by renaming another over it needs write permission on the directory, not on
  // the file. The directory is writable again here, so this case tests the file's own protection.
  const bool protectedFile = !QFileInfo(locked).isWritable();
  const vantu::Valid lockedWrite = WriteFileAtomically(locked, "lost");
  if (protectedFile)
  {
    EXPECT_FALSE(lockedWrite.has_value());
    QFile kept(locked);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The old content is checked as well as the error, since a write could report failure after it
    // had already replaced the file.
    EXPECT_EQ(kept.readAll(), "kept");
  }
}

TEST(TreeFileWriting, PlainSaveTargetsAndTemplates)
{
  const struct
  {
    QString file;
    QString target;
  } targets[] = {
    {"/data/a.xml", "/data/a.xml"},
    {"/data/tree.XML", "/data/tree.xml"},
    {"/data/tree.backup.txt", "/data/tree.backup.xml"},
    {"/data/noext", "/data/noext.xml"},
  };
  for (const auto& t : targets)
  {
    // The part after the last dot is replaced by "xml" and the rest of the name is kept, so
    // tree.backup.txt becomes tree.backup.xml. A name without a suffix gets one added.
    EXPECT_EQ(PlainSaveTarget(t.file), t.target) << t.file.toStdString();
  }

  EXPECT_EQ(NewFileTemplatePath(BT::BRNCR_4), ":/resources/untitled.xml");
  EXPECT_EQ(NewFileTemplatePath(BT::BRNCR_3), ":/resources/untitled_v3.xml");
  // Opens the templates from the application's resources, so the test also fails if one of them is
  // not built in.
  for (const auto& [format, path] : {std::pair{4, ":/resources/untitled.xml"}, std::pair{3, ":/resources/untitled_v3.xml"}})
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    // Compared byte for byte, blank lines and final line break included. The two templates differ
    // only in the format number put in for %1, so a change to one has to be made in the other and
    // here.
    const QByteArray expected = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                               "<root BRNCR_format=\"%1\">\n"
                                               "  <BehaviorTree ID=\"Untitled\">\n"
                                               "    <AlwaysSuccess/>\n"
                                               "  </BehaviorTree>\n"
                                               "\n"
                                               "  <!-- Description of Node Models (used by Vantu) -->\n"
                                               "  <TreeNodesModel/>\n"
                                               "\n"
                                               "</root>\n")
                                    .arg(format)
                                    .toUtf8();
    EXPECT_EQ(file.readAll(), expected);
  }
}
}  // namespace
