/*
 * Turns one tree file into a TreeFileContents and settles the questions around such a read: the
 * name of a new file, the tree shown first and the includes that are followed. ReadTreeFile takes
 * models, trees, main tree and includes in that order and stops at the first failure. The naming
 * and choosing helpers work from their arguments alone, except that IncludeCandidates also looks
 * at the disk. ShouldLoadIncludes decides from the stored setting and gets the user's answer
 * through a callback, so it opens no message box itself.
 */
#include "editor/tree_file_reader.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSettings>

#include <tinyxml2.h>

#include "utils/message_box.h"

vantu::Expected<TreeFileContents> ReadTreeFile(DataController& data, const QString& path)
{
  TreeFileContents contents;
  // Judged from the path as given: a template such as ":/resources/untitled.xml" sets newFile, a
  // path on disk does not.
  contents.newFile = path.startsWith(':');
  contents.filePath = QFileInfo(path).absoluteFilePath();

  tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
  const tinyxml2::XMLElement* root = data.openXMLFile(contents.filePath, doc);
  if (root == nullptr)
  {
    return std::unexpected(std::string("Couldn't open the xml file"));
  }
  // The section is optional; a file without it goes straight on to its trees.
  if (const tinyxml2::XMLElement* models = root->FirstChildElement("TreeNodesModel"))
  {
    if (!data.loadModelFromXML(models, false, IsHeadlessMode()))
    {
      return std::unexpected(std::string("Couldn't parse the models"));
    }
  }
  if (!data.getTreesFromXml(root, contents.trees))
  {
    return std::unexpected(std::string("Couldn't read the trees"));
  }
  if (const char* mainTree = root->Attribute("main_tree_to_execute"))
  {
    contents.mainTreeAttribute = QString::fromUtf8(mainTree);
  }
  for (const tinyxml2::XMLElement* include = root->FirstChildElement("include"); include != nullptr;
       include = include->NextSiblingElement("include"))
  {
    if (const char* includePath = include->Attribute("path"))
    {
      contents.includes.append(QString::fromUtf8(includePath));
    }
  }
  return contents;
}

QString UntitledFilePath(const QString& templatePath, const std::set<QString>& projectFiles)
{
  const QFileInfo info(templatePath);
  const QString baseName = info.completeBaseName();
  std::set<QString> usedBaseNames;
  for (const QString& file : projectFiles)
  {
    usedBaseNames.insert(QFileInfo(file).completeBaseName());
  }
  // Only base names count, so a file in another directory blocks a number too: with
  // "/a/untitled_1.xml" in the project, ":/resources/untitled.xml" gives
  // ":/resources/untitled_2.xml".
  int number = 1;
  while (usedBaseNames.contains(QStringLiteral("%1_%2").arg(baseName).arg(number)))
  {
    ++number;
  }
  // QDir would resolve ":" paths against the resources; joining by hand keeps them as they are.
  return QStringLiteral("%1/%2_%3.xml").arg(info.path(), baseName).arg(number);
}

QString ChooseMainTree(const std::optional<QString>& mainTreeAttribute, const QList<QString>& treeNames,
                       const vantu::TreeHierarchyAnalysis& analysis)
{
  // Presence decides, not content: the name is not checked against treeNames, and an attribute
  // that is there but empty yields no main tree.
  if (mainTreeAttribute)
  {
    return *mainTreeAttribute;
  }
  if (treeNames.size() == 1)
  {
    return treeNames.front();
  }
  // With a self-reference or a cycle anywhere in the calls, no master tree is accepted and the
  // result stays empty.
  if (!analysis.masterTree.empty() && analysis.selfReferences.empty() && analysis.treesInCycles.empty())
  {
    return QString::fromStdString(analysis.masterTree);
  }
  return {};
}

std::set<QString> IncludeCandidates(const std::set<QString>& includes, const std::set<QString>& projectFiles)
{
  std::set<QString> candidates;
  for (const QString& include : includes)
  {
    const QFileInfo info(include);
    // The suffix is compared with case, and projectFiles by exact text, so both sets need the same
    // spelling of a path.
    if (info.exists() && !info.isDir() && info.suffix() == QLatin1String("xml") && !projectFiles.contains(include))
    {
      candidates.insert(include);
    }
  }
  return candidates;
}

std::unique_ptr<QMessageBox> CreateIncludeQuestion(QWidget* parent)
{
  auto box = std::make_unique<QMessageBox>(MessageBoxParent(parent));
  // It may come before the main window, whose title would otherwise tell whose question it is.
  box->setWindowTitle(QGuiApplication::applicationDisplayName());
  box->setIcon(QMessageBox::Question);
  box->setText(QObject::tr("The loading file(s) contains some include tags which are not loaded yet;\n"
                           "Do you want to load them all with their nested includes?"));
  box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
  auto* dontAsk = new QCheckBox(QObject::tr("Do not ask again."), box.get());
  dontAsk->setToolTip(QObject::tr("You can change this in Preferences."));
  box->setCheckBox(dontAsk);
  return box;
}

IncludeQuestionAnswer AskIncludeQuestion(QWidget* parent)
{
  const auto box = CreateIncludeQuestion(parent);
  // Whatever closes the box other than Yes counts as a refusal.
  const bool yes = box->exec() == QMessageBox::Yes;
  return IncludeQuestionAnswer{yes, box->checkBox()->isChecked()};
}

bool ShouldLoadIncludes(bool nested, bool headless, const std::function<IncludeQuestionAnswer()>& ask)
{
  const QString mode = QSettings().value("Settings::autoload_includes", "ask").toString();
  if (mode == QLatin1String("never"))
  {
    return false;
  }
  // In "ask" mode a nested or headless read skips the question and loads.
  if (mode == QLatin1String("ask") && !nested && !headless)
  {
    const IncludeQuestionAnswer answer = ask();
    if (!answer.load)
    {
      return false;
    }
    if (answer.dontAskAgain)
    {
      QSettings().setValue("Settings::autoload_includes", "always");
    }
  }
  return true;
}
