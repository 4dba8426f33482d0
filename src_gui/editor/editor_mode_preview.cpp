/*
 * Shows XML previews that stay up to date, one dialog per file path. onShowPreviewXML() fills a
 * dialog through previewXML(), files it in _xml_dialogs under its path and refreshes it on file
 * and tree signals. fileMoved() has to hear of a path change, or the dialog stays under the old
 * path and goes on matching signals against it.
 */
#include "editor/editor_mode.h"
#include "editor/widgets/project_widget.h"
#include "editor/widgets/xml_preview_dialog.h"
#include "view_controller.h"

QString EditorMode::previewXML(const QString& filePath) const
{
  const auto xml = saveTreeFileToXML(filePath);
  // A failed conversion shows its error text in place of the XML.
  return xml ? QString::fromUtf8(*xml) : QString::fromStdString(xml.error());
}

void EditorMode::onShowPreviewXML(QString filePath)
{
  if (const auto open = _xml_dialogs.find(filePath); open != _xml_dialogs.end() && open->second)
  {
    return;
  }
  auto* preview = new XMLPreviewDialog(filePath, _panel_widget);
  preview->onSetXML(previewXML(filePath));
  preview->show();
  _xml_dialogs[filePath] = preview;

  // The path is read when the dialog closes, as fileMoved() may have re-keyed it since it opened.
  connect(preview, &XMLPreviewDialog::closedEvent, this, [this, preview] { _xml_dialogs.erase(preview->filePath()); });
  connect(_project_widget, &ProjectWidget::fileStateChanged, preview, [this, preview](const QString& path) {
    if (path == preview->filePath())
    {
      preview->onSetXML(previewXML(path));
    }
  });
  connect(_project_widget, &ProjectWidget::fileRemoved, preview, [preview](const QString& path) {
    if (path == preview->filePath())
    {
      preview->close();
    }
  });
  connect(_view_controller, &ViewController::treeUpdated, preview, [this, preview](const TreeID& treeId) {
    if (treeId.filePath == preview->filePath())
    {
      preview->onSetXML(previewXML(treeId.filePath));
    }
  });
}

void EditorMode::fileMoved(const QString& oldPath, const QString& newPath)
{
  const auto open = _xml_dialogs.find(oldPath);
  if (open == _xml_dialogs.end())
  {
    return;
  }
  const QPointer<XMLPreviewDialog> preview = open->second;
  _xml_dialogs.erase(open);
  if (preview)
  {
    preview->setFilePath(newPath);
    _xml_dialogs[newPath] = preview;
  }
}
