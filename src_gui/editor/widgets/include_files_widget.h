#pragma once

#include <QFileInfo>
#include <QStringList>
#include <QWidget>

class QTableWidgetItem;

namespace Ui
{
class IncludeFilesWidget;
}

// The include list of one tree file, edited row by row. Each row shows whether its path names an
// existing ".xml" file; the whole list is reported after every change. Stores nothing itself.
class IncludeFilesWidget : public QWidget
{
  Q_OBJECT

public:
  IncludeFilesWidget(const QString& filepath, QWidget* parent = nullptr);
  ~IncludeFilesWidget() override;

  void setInculdes(const QStringList& includes);

  bool eventFilter(QObject* watched, QEvent* event) override;

signals:
  void includesUpdated(QStringList includes);
  void openIncludeRequested(QString absolutePath);

public slots:
  void on_toolButtonAdd_clicked();
  void on_toolButtonRemove_clicked();
  void on_toolButtonOpen_clicked();
  void on_toolButtonImport_clicked();

private:
  // Filling a row is no edit of the list: only later changes of its text are reported.
  int addItem(const QString& text = QString());
  void adjustHeight();
  // `path` resolved against the directory of the tree file.
  QFileInfo getInfo(const QString& path) const;
  void updateIncludes();
  void checkRow(QTableWidgetItem* item);
  void onSelectionChanged();

  Ui::IncludeFilesWidget* ui;
  QString _parent_file_path;
};
