/*
 * Loads tree files into the project and saves them back, keeping the tree data, the project's
 * record of files and the file panel in step. A load reads the whole file, swaps its trees in,
 * analyses which trees call which and returns the includes, which openTreeFile then follows
 * recursively. A save turns the trees into XML and writes it before anything in the project
 * changes. Tabs, canvases and the ports dictionary are reached through the hooks.
 */
#include "editor/tree_file_loader.h"

#include <QFileInfo>

#include "data_controller.h"
#include "editor/editor_project_data.h"
#include "editor/export_file_names.h"
#include "editor/file_hierarchy.h"
#include "editor/save_target.h"
#include "editor/tree_file_reader.h"
#include "editor/tree_file_writer.h"
#include "editor/widgets/project_widget.h"
#include "utils/message_box.h"

TreeFileLoader::TreeFileLoader(DataController& data, EditorProjectData& project, ProjectWidget& panel,
                               TreeFileHooks& hooks, QWidget* dialogParent)
  : _data(data), _project(project), _panel(panel), _hooks(hooks), _dialog_parent(dialogParent)
{
}

// The second argument selects the mode: kShowMainTree loads the file and shows its main tree, an
// empty text loads it without showing one, and any other name reloads just that tree. Errors are
// returned before this function has replaced anything.
vantu::Expected<std::set<QString>> TreeFileLoader::loadFile(const QString& filepath, const QString& specificTreeName)
{
  auto contents = ReadTreeFile(_data, filepath);
  if (!contents)
  {
    return std::unexpected(contents.error());
  }
  QString path = contents->filePath;

  if (!specificTreeName.isEmpty() && specificTreeName != kShowMainTree)
  {
    const auto tree = contents->trees.constFind(specificTreeName);
    if (tree == contents->trees.cend())
    {
      return std::unexpected(std::string("couldn't find the tree"));
    }
    const TreeID id{path, specificTreeName};
    _hooks.addTree(id, tree.value());
    _hooks.updatePortsDictionary();
    _hooks.treeReloaded(id);
    // The empty set keeps the reload of a single tree from pulling in further files; the file's
    // includes and main tree are not touched here.
    return std::set<QString>{};
  }

  // Only now that the whole file was read does its earlier content leave the project. Trees
  // the file still has are replaced below rather than removed, so their open tabs reload
  // instead of closing.
  _panel.onFileRemoved(path, false);
  for (const QString& name : _data.getTreenamesByFile(path))
  {
    if (!contents->trees.contains(name))
    {
      _data.removeTree(TreeID{path, name});
    }
  }
  _project.onFileRemoved(path);
  if (contents->newFile)
  {
    // Chosen after the old entry has gone, from the paths still in the project. Everything below
    // must use this new path.
    path = UntitledFilePath(path, _project.filePaths());
  }
  for (auto it = contents->trees.cbegin(); it != contents->trees.cend(); ++it)
  {
    _hooks.addTree(TreeID{path, it.key()}, it.value());
  }
  // Done once after all trees are in, not for each tree.
  _hooks.updatePortsDictionary();
  _project.setFileIncludes(path, contents->includes);
  if (contents->mainTreeAttribute)
  {
    // The attribute is stored as the file has it; the panel gets the tree chosen from it further
    // down, once the analysis is known.
    _project.setMainTree(path, *contents->mainTreeAttribute);
  }
  _project.onFileLoaded(path, !contents->newFile);

  // Asked again, because the trees held under the path have changed since the loop above.
  const QStringList names = _data.getTreenamesByFile(path);
  _panel.onFileLoaded(path, names);
  _panel.setFileIncludes(path, contents->includes);
  _panel.setFileChanged(path, _project.isFileChanged(path));
  _hooks.fileReloaded(path, names);
  _panel.setProjectChanged(_project.isProjectChanged());

  // Without a function for shown trees the stored nodes count, and these have just come from the
  // file.
  const auto analysis = vantu::analyzeTreeHierarchy(FileSubtreeReferences(_data.trees(), path, nullptr));
  _project.storeAnalysisResults(path, analysis);
  _hooks.showHierarchyErrors(path);

  const QString mainTree = ChooseMainTree(contents->mainTreeAttribute, names, analysis);
  // The panel is told only when the file itself has the attribute, but the chosen tree is used for
  // showing either way.
  if (contents->mainTreeAttribute)
  {
    _panel.setMainTree(path, mainTree);
  }
  if (specificTreeName == kShowMainTree && !mainTree.isEmpty())
  {
    _hooks.showTree(TreeID{path, mainTree});
  }
  _hooks.showCanvases();
  return _project.getFileIncludesAbsolute(path);
}

bool TreeFileLoader::canLoadFile(const QString& filepath)
{
  // Headless mode has to be settled here: ConfirmOverwrite never agrees without a window, so
  // asking it would refuse every reload.
  if (!holdsFile(filepath) || IsHeadlessMode())
  {
    return true;
  }
  const QString path = QFileInfo(filepath).absoluteFilePath();
  return ConfirmOverwrite(_dialog_parent, path, false, _project.isFileChanged(path));
}

bool TreeFileLoader::holdsFile(const QString& filepath) const
{
  // A relative spelling of a project file must not slip past the question.
  return _project.filePaths().contains(QFileInfo(filepath).absoluteFilePath());
}

// False means either that the user refused or that the file could not be loaded. A failing include
// does not change the result.
bool TreeFileLoader::openTreeFile(const QString& filepath)
{
  if (!canLoadFile(filepath))
  {
    return false;
  }
  const auto includes = loadFile(filepath, kShowMainTree);
  if (!includes)
  {
    return false;
  }
  loadIncludeFiles(*includes, false);
  return true;
}

void TreeFileLoader::loadIncludeFiles(const std::set<QString>& includes, bool nested)
{
  // The project's paths are read afresh at each level, so files loaded so far are taken into
  // account.
  const std::set<QString> candidates = IncludeCandidates(includes, _project.filePaths());
  // The question is handed over as a function, so no box opens unless ShouldLoadIncludes calls it.
  if (candidates.empty() ||
      !ShouldLoadIncludes(nested, IsHeadlessMode(), [this] { return AskIncludeQuestion(_dialog_parent); }))
  {
    return;
  }
  for (const QString& candidate : candidates)
  {
    // A candidate that fails to load is skipped, and the remaining ones are still tried.
    if (const auto nestedIncludes = loadFile(candidate, QString()))
    {
      loadIncludeFiles(*nestedIncludes, true);
    }
  }
}

// Gives the XML for the file's present state with its stored includes and the current settings,
// without writing it.
vantu::Expected<QByteArray> TreeFileLoader::saveTreeFileToXML(const QString& filePath) const
{
  return treeFileToXML(filePath, _project.getFileIncludes(filePath), TreeFileWriteSettings::fromSettings());
}

vantu::Expected<QByteArray> TreeFileLoader::treeFileToXML(const QString& filePath, const QList<QString>& includes,
                                                          const TreeFileWriteSettings& settings) const
{
  // The main tree comes from the panel, while the includes are passed in because an export
  // rewrites them.
  const TreeFileHeader header{_data.format(), _panel.getMainTree(filePath), includes};
  return TreeFileToXML(_data.trees(), filePath, header, settings, _data.builtinCatalogue());
}

// Serves both saving and exporting. An export ends once the copy is written, so the project keeps
// its own paths and change marks.
bool TreeFileLoader::saveTreeFile(const QString& filePath, const QString& saveFilePath, bool exporting,
                                  const std::map<QString, QString>& exportCopies)
{
  // Collected before anything moves, since the names drive the move and fill the panel's new
  // entry.
  const QStringList names = _data.getTreenamesByFile(filePath);
  TreeFileWriteSettings settings = TreeFileWriteSettings::fromSettings();
  QList<QString> includes = _project.getFileIncludes(filePath);
  if (exporting)
  {
    // Written as they are, the paths would be read against the copy's folder.
    includes = ExportedIncludes(includes, filePath, saveFilePath, exportCopies, settings.local_includes);
    // ExportedIncludes has already applied this setting, so it is switched off for the writer.
    settings.local_includes = false;
  }
  const auto xml = treeFileToXML(filePath, includes, settings);
  if (!xml)
  {
    showSaveError(saveFilePath, QString::fromStdString(xml.error()));
    return false;
  }
  if (const vantu::Valid written = WriteFileAtomically(saveFilePath, *xml); !written)
  {
    // The log gets the precise cause, the user a general text.
    qWarning().noquote() << "Writing" << saveFilePath << "failed:" << QString::fromStdString(written.error());
    showSaveError(saveFilePath, QObject::tr("Specified file can not be opened"));
    return false;
  }
  if (exporting)
  {
    return true;
  }
  if (saveFilePath != filePath)
  {
    // The written file replaces whatever the project held under its path.
    _panel.onFileRemoved(saveFilePath, true);
    // This has to come before the move, or it would delete the trees that have just arrived.
    // Saving a.xml with tree T as b.xml first drops the trees of b.xml, then moves T from a.xml to
    // b.xml.
    _data.removeTreesByFilename(saveFilePath);
    _project.onFileRemoved(saveFilePath);
    for (const QString& name : names)
    {
      _hooks.moveTree(TreeID{filePath, name}, TreeID{saveFilePath, name});
    }
    _project.setFileIncludes(saveFilePath, includes);
    _panel.onFileLoaded(saveFilePath, names);
    _panel.setFileIncludes(saveFilePath, includes);
    _hooks.fileMoved(filePath, saveFilePath);
  }
  // Reached by a save in place too, where both paths are equal. The project's change state is read
  // only after this, so that the panel shows the state after the save.
  _project.onFileSaved(filePath, saveFilePath);
  _panel.fileSaved(filePath, saveFilePath);
  _panel.setProjectChanged(_project.isProjectChanged());
  return true;
}

// Finds the target, asks about what it would replace, then saves. A cancelled dialog or a refusal
// ends the request with nothing written.
void TreeFileLoader::onFileSaveRequested(const QString& filePath, bool saveAs)
{
  QString target = PlainSaveTarget(filePath);
  if (saveAs)
  {
    const QString folder = ProposedSaveFolder(_project.projectPath(), _project.filePaths());
    target = AskSaveAsPath(_dialog_parent, SaveAsProposal(filePath, folder));
    if (target.isEmpty())
    {
      return;
    }
    // The risk check compares texts with the project's absolute paths, so a relative answer would
    // not be recognised.
    target = QFileInfo(target).absoluteFilePath();
  }
  switch (SaveTargetRisk(filePath, target, saveAs, _project.filePaths()))
  {
    case OverwriteRisk::ProjectFile:
      // The same question as before a reload, including the hint at unsaved changes. Headless mode
      // passes here, whereas a foreign file below is refused there.
      if (!canLoadFile(target))
      {
        return;
      }
      break;
    case OverwriteRisk::ForeignFile:
      if (!ConfirmOverwrite(_dialog_parent, target, true))
      {
        return;
      }
      break;
    case OverwriteRisk::None:
      break;
  }
  // The result can be ignored, because saveTreeFile reports its failures to the user itself.
  saveTreeFile(filePath, target, false);
}

void TreeFileLoader::showSaveError(const QString& saveFilePath, const QString& reason)
{
  // Both texts are filled in by one call, so a path that happens to contain %1 is not altered by
  // the reason.
  ShowWarning(_dialog_parent, QObject::tr("Error in save to file"),
              QObject::tr("Error happend during save the tree into %0\n%1").arg(saveFilePath, reason),
              QMessageBox::Ok, QMessageBox::Ok);
}
