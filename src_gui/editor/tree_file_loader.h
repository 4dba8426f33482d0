#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <set>

#include <vantu2/expected.h>
#include <vantu2/tree_instance.h>

#include "definitions.h"

class DataController;
struct TreeFileWriteSettings;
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
  // The file was saved under a new path, which it goes on under.
  virtual void fileMoved(const QString& oldPath, const QString& newPath) = 0;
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
  // Whether the file, in any spelling, is one of the project's.
  bool holdsFile(const QString& filepath) const;
  // Reads a tree file, then its includes; false when it was not read.
  bool openTreeFile(const QString& filepath);
  void loadIncludeFiles(const std::set<QString>& includes, bool nested);

  // The file's document; an error when one of its models cannot be written.
  vantu::Expected<QByteArray> saveTreeFileToXML(const QString& filePath) const;
  // Writes the file `filePath` to `saveFilePath`; unless `exporting`, the file is then the one at
  // `saveFilePath` and saved. An exported copy's includes name the other copies of the export,
  // `exportCopies` (source to target), and still reach every other file they named. False, after
  // telling the user, when nothing was written.
  bool saveTreeFile(const QString& filePath, const QString& saveFilePath, bool exporting,
                    const std::map<QString, QString>& exportCopies = {});
  void onFileSaveRequested(const QString& filePath, bool saveAs);

private:
  vantu::Expected<QByteArray> treeFileToXML(const QString& filePath, const QList<QString>& includes,
                                            const TreeFileWriteSettings& settings) const;
  void showSaveError(const QString& saveFilePath, const QString& reason);

  DataController& _data;
  EditorProjectData& _project;
  ProjectWidget& _panel;
  TreeFileHooks& _hooks;
  QWidget* _dialog_parent;
};
