#include "editor/widgets/xml_preview_dialog.h"

#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "utils/dialog_geometry.h"
#include "widgets/code_editor/qcode_editor.h"
#include "widgets/code_editor/qxml_highlighter.h"

namespace
{
const QString kGeometryKey = QStringLiteral("XMLPreviewDialog::geometry");
}  // namespace

XMLPreviewDialog::XMLPreviewDialog(QString filePath, QWidget* parent)
  : QMainWindow(parent), _file_path(std::move(filePath))
{
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  setCentralWidget(central);
  setWindowTitle(tr("XML preview"));
  setWindowFlag(Qt::WindowStaysOnTopHint);

  auto* pathLabel = new QLabel(_file_path, central);
  pathLabel->setWordWrap(true);
  _code_editor = new QCodeEditor(central);
  _code_editor->setReadOnly(true);
  _code_editor->setHighlighter(new QXMLHighlighter());
  _code_editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  _code_editor->setWordWrapMode(QTextOption::WordWrap);
  layout->addWidget(pathLabel);
  layout->addWidget(_code_editor);

  RestoreDialogGeometry(this, kGeometryKey);
  setAttribute(Qt::WA_DeleteOnClose);
}

XMLPreviewDialog::~XMLPreviewDialog()
{
  SaveDialogGeometry(this, kGeometryKey);
}

void XMLPreviewDialog::onSetXML(QString xml)
{
  _code_editor->setPlainText(xml);
}

void XMLPreviewDialog::closeEvent(QCloseEvent* event)
{
  emit closedEvent();
  QMainWindow::closeEvent(event);
}
