#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <set>

#include <vantu2/basic_types.h>
#include <vantu2/expected.h>
#include <vantu2/node_model.h>

#include "definitions.h"

// The name of a project that the user has not named.
inline const QString kDefaultProjectName = QStringLiteral("Project");

// The name of a project saved at `newPath`: the new file's base name while the project is named
// after nothing of the user's (no name, the default name, or the base name of its earlier file
// `oldPath`), else its own name.
QString ProjectNameAfterSave(const QString& name, const QString& oldPath, const QString& newPath);

// Whether a file is opened as a project: its suffix is exactly "btproj"; any other is a tree file.
bool IsProjectFile(const QString& path);

// A project file always ends in ".btproj": any other ending, "x.BTPROJ" too, gets it appended.
QString WithProjectSuffix(const QString& path);

// The format a project file names in "BRNCR_format": a decimal number, else none.
std::optional<int> ProjectFileFormat(const char* attribute);

// The whole project file to be written at `projectFilePath`: the format and name on the root,
// one include per file (ascending, relative to the project file's directory), then the custom
// models of `models`. Fails only for a model the writer cannot express.
vantu::Expected<QByteArray> ProjectFileToXML(const QString& projectFilePath, BT::BTFormat format,
                                             const QString& projectName, const std::set<QString>& files,
                                             const vantu::NodeModelLibrary& models);

// One file of a project as it was opened: its main tree (empty: none) and its trees.
struct OpenedProjectFile
{
  QString path;
  QString mainTree;
  QList<QString> treeNames;
};

// The tree a project shows when it opens, from its files in the project's order: the main tree of
// the first file that has one, else the first tree of the first file that has any. An empty tree
// name: the project has no tree.
TreeID ProjectStartTree(const QList<OpenedProjectFile>& files);
