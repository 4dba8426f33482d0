/*
 * Analyses how the trees of one file refer to each other as sub-trees, then marks self-references
 * and circular dependencies on the canvases and in the project panel. References are gathered from
 * the trees, the result is stored in the project data, and the marks are drawn from that stored
 * result, so they can be redrawn without a new analysis.
 */
#include <optional>
#include <set>

#include <vantu2/tree_hierarchy.h>

#include "data_controller.h"
#include "editor/editor_mode.h"
#include "editor/editor_project_data.h"
#include "editor/file_hierarchy.h"
#include "editor/widgets/project_widget.h"
#include "view_controller.h"

void EditorMode::scheduleHierarchyAnalysis(const TreeID& treeId)
{
  _hierarchy_analysis_scheduler->schedule(treeId.filePath);
}

void EditorMode::runHierarchyAnalysisForFile(const QString& filePath)
{
  // A shown tree counts as its canvas has it, edits not yet written back included.
  const auto shown = [this](const TreeID& id) -> std::optional<vantu::TreeNameSet> {
    if (!_view_controller->isTreeLoaded(id))
    {
      return std::nullopt;
    }
    return _view_controller->getSubtreeReferencesFromGraphModel(id);
  };
  const auto analysis =
    vantu::analyzeTreeHierarchy(FileSubtreeReferences(_data_controller->trees(), filePath, shown));
  // Must come before the update below, which reads the results back from the project data.
  _data_project->storeAnalysisResults(filePath, analysis);
  updateHierarchyErrorsForFile(filePath);
}

void EditorMode::updateHierarchyErrorsForFile(const QString& filePath)
{
  ForEachTreeOfFile(_data_controller->trees(), filePath, [this](const TreeID& id, const vantu::TreeInstance::Ptr&) {
    // Both marks come off first, so that an error since resolved disappears; a tree may then get
    // both again.
    _view_controller->removeTreeError(id, SELF_REFERENCE);
    _view_controller->removeTreeError(id, CIRCULAR_DEPENDENCY);
    std::set<TreeError> errors;
    if (_data_project->isTreeSelfReferencing(id))
    {
      errors.insert(SELF_REFERENCE);
    }
    if (_data_project->isTreeInCircularDependency(id))
    {
      errors.insert(CIRCULAR_DEPENDENCY);
    }
    for (const TreeError error : errors)
    {
      _view_controller->addTreeError(id, error);
    }
    _project_widget->setTreeHierarchyError(id, !errors.empty());
  });
}
