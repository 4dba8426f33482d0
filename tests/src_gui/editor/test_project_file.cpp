/*
 * Checks the rules behind saving and exporting a project: the file suffix, the XML listing, the
 * name a project takes, the names and includes of exported copies, and the verdicts on typed
 * paths. The tests on names and includes use paths such as /p and /out as plain text.
 * ProjectPathChecks works in a temporary directory instead, because its rules look at the disk.
 * Where a test loops over a table, a trace or streamed text names the row that failed.
 */
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <unordered_map>

#include "editor/export_file_names.h"
#include "editor/project_file.h"
#include "editor/project_path_checks.h"
#include "file_fixture.h"
#include "test_support.h"
#include "xml_layout.h"

namespace
{
using test_support::layoutOf;

TEST(ProjectFile, SuffixRuleAndFormatAttribute)
{
  // Only an exact, lower-case suffix at the very end counts. A directory called p.btproj does not
  // help the file in it, and another extension is kept, as in x.xml.btproj.
  const std::vector<std::pair<QString, QString>> suffixes{
    {"/p/x.btproj", "/p/x.btproj"},       {"/p/x", "/p/x.btproj"},
    {"/p/x.BTPROJ", "/p/x.BTPROJ.btproj"}, {"/p/x.xml", "/p/x.xml.btproj"},
    {"/p.btproj/x", "/p.btproj/x.btproj"},
  };
  for (const auto& [path, expected] : suffixes)
  {
    EXPECT_EQ(WithProjectSuffix(path), expected) << path.toStdString();
  }
  EXPECT_EQ(ProjectFileFormat("4"), 4);
  EXPECT_EQ(ProjectFileFormat("3"), 3);
  // The whole text has to be a decimal number: "4a" is not read as 4, nor "0x4" as hexadecimal.
  // The result is then empty, not zero.
  for (const char* notANumber : {"", "four", "4a", "0x4"})
  {
    EXPECT_EQ(ProjectFileFormat(notANumber), std::nullopt) << notANumber;
  }
}

TEST(ProjectFile, ListsFilesRelativeToItselfThenTheCustomModels)
{
  auto custom = test_support::makeModel("Zeta", BT::NodeType::ACTION, {"goal"});
  auto other = test_support::makeModel("Alpha", BT::NodeType::CONDITION);
  auto builtin = test_support::makeModel("Sequence", BT::NodeType::CONTROL);
  // Marks the model as built in, which keeps "Sequence" out of the list of custom models below.
  builtin->setOption(vantu::NodeModel::Builtin, true);
  const vantu::NodeModelLibrary models{{"Zeta", custom}, {"Alpha", other}, {"Sequence", builtin}};

  const auto xml = ProjectFileToXML("/p/x.btproj", BT::BRNCR_4, QString::fromUtf8("Pröject"),
                                    {"/p/sub/b.xml", "/p/a.xml", "/q/c.xml"}, models);
  // The result holds either the XML or an error, so the test stops here before it is dereferenced.
  ASSERT_TRUE(xml) << xml.error();
  QString attributes;
  // Includes follow the order of the absolute paths. Sorted by the relative text, "../q/c.xml"
  // would come first, since a dot sorts before letters.
  EXPECT_EQ(layoutOf(*xml, &attributes),
            (QStringList{"include:a.xml", "include:sub/b.xml", "include:../q/c.xml", test_support::kModelsComment,
                         "models:Alpha,Zeta"}));
  EXPECT_EQ(attributes, QString::fromUtf8("BRNCR_format=4;project_name=Pröject;"));
  EXPECT_TRUE(xml->startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root")) << xml->toStdString();
  // The plain printer puts each element on its own line, whatever the indentation setting.
  EXPECT_TRUE(xml->contains("\n    <include path=\"a.xml\"/>\n")) << xml->toStdString();

  // A single model of undefined type makes the whole conversion fail, rather than being left out.
  auto broken = test_support::makeModel("Broken", BT::NodeType::UNDEFINED);
  EXPECT_FALSE(ProjectFileToXML("/p/x.btproj", BT::BRNCR_4, "P", {}, {{"Broken", broken}}));
}

TEST(ProjectFile, AnUnnamedProjectTakesTheNameOfItsFile)
{
  const struct
  {
    QString name;
    QString oldPath;
    QString saved;
  } cases[] = {
    {"Project", "", "mission"},
    {"", "", "mission"},
    {"old", "/p/old.btproj", "mission"},
    {"Round", "", "Round"},
    {"Round", "/p/old.btproj", "Round"},
  };
  // The new file name is taken over when the project name is empty, is "Project", or equals the
  // old file's base name, as "old" does for /p/old.btproj. "Round" is none of these and stays,
  // with or without an old path.
  for (const auto& c : cases)
  {
    EXPECT_EQ(ProjectNameAfterSave(c.name, c.oldPath, "/q/mission.btproj"), c.saved)
      << c.name.toStdString() << " " << c.oldPath.toStdString();
  }
}

TEST(ExportFileNames, CopiesIncludeTheOtherCopies)
{
  // Maps each exported source to the place of its copy.
  const std::map<QString, QString> copies{{"/p/tree1.xml", "/out/tree1.xml"}, {"/p/sub/file2.xml", "/out/file2.xml"},
                                          {"/p/lib/main.xml", "/out/lib_main.xml"}};
  const QList<QString> includes{"sub/file2.xml", "./lib/../lib/main.xml", "/p/sub/file2.xml", "../common.xml",
                                "/shared/common.xml", ""};
  // Includes are resolved against the source's directory /p: "./lib/../lib/main.xml" becomes
  // /p/lib/main.xml, whose copy is /out/lib_main.xml, written relative to /out. Files that are not
  // copied keep their text, and so does the empty include.
  EXPECT_EQ(ExportedIncludes(includes, "/p/tree1.xml", "/out/tree1.xml", copies, false),
            (QList<QString>{"file2.xml", "lib_main.xml", "file2.xml", "../common.xml", "/shared/common.xml", ""}));
  // Absolute paths of files left behind are made relative when the user asks for relative includes.
  EXPECT_EQ(ExportedIncludes({"/shared/common.xml"}, "/p/tree1.xml", "/out/deep/tree1.xml", copies, true),
            QList<QString>{"../../shared/common.xml"});
}

TEST(ExportFileNames, SharedNamesTakeTheirDirectoryName)
{
  std::unordered_map<QString, QString> names{
    {"/data/proj/main.xml", "main.xml"}, {"/data/proj/lib/main.xml", "main.xml"}, {"/data/proj/util.xml", "util.xml"}};
  // Changes the map in place. Only names used more than once get a prefix, so util.xml keeps its
  // own.
  handleFileNameDuplicates(names);
  EXPECT_EQ(names, (std::unordered_map<QString, QString>{{"/data/proj/main.xml", "proj_main.xml"},
                                                         {"/data/proj/lib/main.xml", "lib_main.xml"},
                                                         {"/data/proj/util.xml", "util.xml"}}));

  // One pass only: the same directory name leaves a clash for the user.
  std::unordered_map<QString, QString> same{{"/a/x/t.xml", "t.xml"}, {"/b/x/t.xml", "t.xml"}};
  // The prefix is the name of the nearest directory alone, so /a/x and /b/x both give "x_".
  handleFileNameDuplicates(same);
  EXPECT_EQ(same.at("/a/x/t.xml"), "x_t.xml");
  EXPECT_EQ(same.at("/b/x/t.xml"), "x_t.xml");
}

class ProjectPathChecks : public ::testing::Test
{
protected:
  QString path(const QString& name) const { return dir.filePath(name); }
  QStringList entries() const
  {
    // Hidden files are listed too, so even a hidden leftover of a check would show. A new QDir per
    // call reads the directory afresh.
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  }

  QTemporaryDir dir;
};

TEST_F(ProjectPathChecks, ProjectFilePaths)
{
  test_support::writeFile(dir, "old.btproj", "<root/>");
  QDir(dir.path()).mkdir("folder");
  QDir(dir.path()).mkdir("taken.btproj");
  test_support::writeFile(dir, "plain", "");
  // Longer than the 255 bytes that common file systems allow for a name, so such a file cannot be
  // created.
  const QString tooLong(300, 'n');
  struct Case
  {
    QString text;
    bool error;
    bool warning;
    QString toolTip;
  };
  // "folder" is an existing directory, so the file name is still missing. "taken" is not, but with
  // the suffix it becomes taken.btproj, which is a directory, and gets the other message. "plain"
  // is a file and cannot serve as a folder.
  const std::vector<Case> cases{
    {"Project", false, false, path("Project.btproj")},
    {"x.BTPROJ", false, false, path("x.BTPROJ.btproj")},
    {path("new.btproj"), false, false, path("new.btproj")},
    {"sub/../old", false, true, path("old.btproj")},
    {"", true, false, "Set the filename"},
    {"folder", true, false, "Set the filename"},
    {"missing/p.btproj", true, false, QString("Folder '%1' doesn't exist.").arg(path("missing"))},
    {"plain/p", true, false, QString("Folder '%1' doesn't exist.").arg(path("plain"))},
    {"taken", true, false, QString("'%1' is not valid.").arg(path("taken.btproj"))},
    {tooLong, true, false, QString("'%1' is not valid.").arg(path(tooLong + ".btproj"))},
  };
  // Taken after the test's own files are in place and before the first check, so any difference
  // later comes from the checks.
  const QStringList before = entries();
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.text.left(40).toStdString());
    const PathVerdict verdict = CheckProjectFilePath(c.text, dir.path());
    EXPECT_EQ(verdict.error, c.error);
    EXPECT_EQ(verdict.warning, c.warning);
    EXPECT_EQ(verdict.toolTip, c.toolTip);
  }
  // The probes leave nothing behind.
  EXPECT_EQ(entries(), before);
}

TEST_F(ProjectPathChecks, ExportDirectories)
{
  QDir(dir.path()).mkpath("out/deep");
  const QString file = test_support::writeFile(dir, "file.txt", "");
  struct Case
  {
    QString text;
    bool error;
    QString toolTip;
  };
  // An accepted directory comes back as an absolute path without the trailing slash. An empty text
  // is refused here, even though its tool tip names the base.
  const std::vector<Case> cases{
    {"out", false, path("out")},
    {path("out/deep/"), false, path("out/deep")},
    {"", true, dir.path()},
    {"gone", true, QString("Directory '%1' does not exists.").arg(path("gone"))},
    {"file.txt", true, QString("Directory '%1' does not exists.").arg(file)},
    // Nobody, root included, creates files there.
    {"/proc", true, "'/proc' is not valid."},
  };
  const QStringList before = entries();
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.text.toStdString());
    const PathVerdict verdict = CheckExportDirectory(c.text, dir.path());
    EXPECT_EQ(verdict.error, c.error);
    EXPECT_FALSE(verdict.warning);
    EXPECT_EQ(verdict.toolTip, c.toolTip);
  }
  EXPECT_EQ(entries(), before);
  // entries() lists the top level only, so the nested directory that was checked needs its own
  // look.
  EXPECT_TRUE(QDir(path("out/deep")).isEmpty());
}

TEST_F(ProjectPathChecks, ExportBaseAndProposal)
{
  const QString project = test_support::writeFile(dir, "data/proj/p.btproj", "<root/>");
  // A stored project file stands for its directory, a stored directory for itself.
  EXPECT_EQ(ExportBaseDirectory(project), path("data/proj"));
  EXPECT_EQ(ExportBaseDirectory(path("data/")), path("data"));
  // A path that does not exist is returned unchanged instead of being replaced by a parent that
  // does.
  EXPECT_EQ(ExportBaseDirectory(path("gone")), path("gone"));
  // A saved project exports beside its own directory; a new one into the base.
  EXPECT_EQ(ProposedExportDirectory(project, "/elsewhere"), path("data"));
  // With no project path the base is handed back as it is; "/elsewhere" need not exist.
  EXPECT_EQ(ProposedExportDirectory("", "/elsewhere"), "/elsewhere");
}
}  // namespace
