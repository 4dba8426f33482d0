#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <set>

#include <vantu2/expected.h>
#include <vantu2/tree_instance.h>

#include "definitions.h"

class DataController;
class ProjectWidget;
class QWidget;
struct EditorProjectData;

// What reading and writing tree files needs of the rest of the editor: its reactions to trees and
// the canvases, which the editor mode reaches through the view controller.
class TreeFileHooks
{
public:
  virtual ~TreeFileHooks() = default;

  virtual void addTree(const TreeID& id, vantu::TreeInstance::Ptr tree) = 0;
  virtual void updatePortsDictionary() = 0;
  virtual void moveTree(const TreeID& oldId, const TreeID& newId) = 0;
  // The canvases of that tree show it afresh.
  virtual void treeReloaded(const TreeID& id) = 0;
  // The canvases of the file's trees reload or close; the tabs are told.
  virtual void fileReloaded(const QString& path, const QStringList& treeNames) = 0;
  virtual void showHierarchyErrors(const QString& path) = 0;
  virtual void showTree(const TreeID& id) = 0;
  // The canvases come to the front and the current one is fitted.
  virtual void showCanvases() = 0;
};

// Reads tree files into the project and writes them back, keeping the data controller, the
// editor's change tracking and the project panel in step.
class TreeFileLoader
{
public:
  // The name that reads a whole file and shows its main tree.
  static inline const QString kShowMainTree = QStringLiteral("***");

  TreeFileLoader(DataController& data, EditorProjectData& project, ProjectWidget& panel, TreeFileHooks& hooks,
                 QWidget* dialogParent);

  // An empty `specificTreeName` reads the whole file, kShowMainTree also shows its main tree, any
  // other name reads only that tree. Returns the file's includes, absolute. A failure changes no
  // tree of the project.
  vantu::Expected<std::set<QString>> loadFile(const QString& filepath, const QString& specificTreeName);
  // False only when the file is in the project and the user refuses to read it again.
  bool canLoadFile(const QString& filepath);
  // Reads a tree file, then its includes; false when it was not read.
  bool openTreeFile(const QString& filepath);
  void loadIncludeFiles(const std::set<QString>& includes, bool nested);

  // The file's document; an error when one of its models cannot be written.
  vantu::Expected<QByteArray> saveTreeFileToXML(const QString& filePath) const;
  // Writes the file `filePath` to `saveFilePath`; unless `exporting`, the file is then the one at
  // `saveFilePath` and saved. False, after telling the user, when nothing was written.
  bool saveTreeFile(const QString& filePath, const QString& saveFilePath, bool exporting);
  void onFileSaveRequested(const QString& filePath, bool saveAs);

private:
  void showSaveError(const QString& saveFilePath, const QString& reason);

  DataController& _data;
  EditorProjectData& _project;
  ProjectWidget& _panel;
  TreeFileHooks& _hooks;
  QWidget* _dialog_parent;
};
