#pragma once

#include <QMainWindow>
#include <QString>

class QCloseEvent;
class QLabel;
class QCodeEditor;

// A read-only window showing the XML that saving one file would write; the editor keeps it
// current until it is closed. Closing it destroys it.
class XMLPreviewDialog : public QMainWindow
{
  Q_OBJECT

public:
  XMLPreviewDialog(QString filePath, QWidget* parent);
  ~XMLPreviewDialog() override;

  const QString& filePath() const { return _file_path; }
  // The file was saved under another path.
  void setFilePath(const QString& filePath);

public slots:
  void onSetXML(QString xml);

signals:
  void closedEvent();

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  QString _file_path;
  QLabel* _path_label;
  QCodeEditor* _code_editor;
};
