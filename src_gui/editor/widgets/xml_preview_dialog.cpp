/*
 * Shows a file's path above its XML in a read-only, highlighted editor that wraps long lines. The
 * owner pushes new text through onSetXML() and a new path through setFilePath(). Closing emits
 * closedEvent() and then deletes the window, whose destructor stores the geometry for the next
 * one.
 */
#include "editor/widgets/xml_preview_dialog.h"

#include <QCloseEvent>
#include <QLabel>
#include <QSize>
#include <QVBoxLayout>

#include "utils/dialog_geometry.h"
#include "widgets/code_editor/qcode_editor.h"
#include "widgets/code_editor/qxml_highlighter.h"

namespace
{
const QString kGeometryKey = QStringLiteral("XMLPreviewDialog::geometry");
constexpr QSize kInitialSize{760, 720};
}  // namespace

XMLPreviewDialog::XMLPreviewDialog(QString filePath, QWidget* parent)
  : QMainWindow(parent), _file_path(std::move(filePath))
{
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  setCentralWidget(central);
  setWindowTitle(tr("XML preview"));
  setWindowFlag(Qt::WindowStaysOnTopHint);

  _path_label = new QLabel(_file_path, central);
  _path_label->setWordWrap(true);
  _code_editor = new QCodeEditor(central);
  _code_editor->setReadOnly(true);
  _code_editor->setHighlighter(new QXMLHighlighter());
  _code_editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // A name or value longer than the line is broken too, so that nothing needs scrolling sideways.
  _code_editor->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout->addWidget(_path_label);
  layout->addWidget(_code_editor);

  // Until the user sizes it, room for a tree file's lines.
  resize(kInitialSize);
  // This has to follow resize(), or the initial size would override the restored geometry.
  RestoreDialogGeometry(this, kGeometryKey);
  // Closing deletes the object, so it must be created with new, and holders of a pointer must let
  // go of it on closedEvent().
  setAttribute(Qt::WA_DeleteOnClose);
}

XMLPreviewDialog::~XMLPreviewDialog()
{
  SaveDialogGeometry(this, kGeometryKey);
}

void XMLPreviewDialog::setFilePath(const QString& filePath)
{
  _file_path = filePath;
  _path_label->setText(_file_path);
}

void XMLPreviewDialog::onSetXML(QString xml)
{
  _code_editor->setPlainText(xml);
}

void XMLPreviewDialog::closeEvent(QCloseEvent* event)
{
  // Emitted before the base class handles the event, while the window is still whole and receivers
  // can still use it.
  emit closedEvent();
  QMainWindow::closeEvent(event);
}
