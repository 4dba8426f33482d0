#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <set>

#include <vantu2/expected.h>
#include <vantu2/tree_hierarchy.h>

#include "data_controller.h"

class QWidget;

// One tree file as read, not yet part of the project.
struct TreeFileContents
{
  QString filePath;  // absolute
  // A template of the resources (its path begins with ":"); it is never written there.
  bool newFile = false;
  // "main_tree_to_execute", when the root carries it.
  std::optional<QString> mainTreeAttribute;
  // The "path" of every "include", as written and in document order.
  QList<QString> includes;
  DataController::TreeMap trees;
};

// Reads the file's models into the library and its trees into the result. Any failure (the
// facade has told the user why) leaves the project's trees as they were; models taken before a
// failure stay in the library.
vantu::Expected<TreeFileContents> ReadTreeFile(DataController& data, const QString& path);

// A fresh name for a new file from `templatePath`: its base name, "_", the first number that no
// file of the project uses with that base name, ".xml", in the template's directory.
QString UntitledFilePath(const QString& templatePath, const std::set<QString>& projectFiles);

// The tree shown first: the file's own choice, else its only tree, else the one tree that calls
// others and is called by none (when the calls form no cycle). Empty: none.
QString ChooseMainTree(const std::optional<QString>& mainTreeAttribute, const QList<QString>& treeNames,
                       const vantu::TreeHierarchyAnalysis& analysis);

// The includes worth reading: existing ".xml" files that the project does not hold yet.
std::set<QString> IncludeCandidates(const std::set<QString>& includes, const std::set<QString>& projectFiles);

struct IncludeQuestionAnswer
{
  bool load = false;
  bool dontAskAgain = false;
};

// The question whether the includes of a read file are read too, with its "Do not ask again." box.
std::unique_ptr<QMessageBox> CreateIncludeQuestion(QWidget* parent);
IncludeQuestionAnswer AskIncludeQuestion(QWidget* parent);

// Whether includes are read, as "Settings::autoload_includes" says ("ask", "always" or "never").
// Only a top-level read outside headless mode asks; a Yes with the box checked stores "always".
bool ShouldLoadIncludes(bool nested, bool headless, const std::function<IncludeQuestionAnswer()>& ask);
