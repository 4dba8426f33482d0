#pragma once

#include <QFileDialog>

class QFrame;

// Qt's own (non-native) file dialog with room for extra widgets beside the file name. It starts
// in `dir_path` or the directory remembered under `settings_name`, but remembers only its own
// window geometry.
class QtFileDialog : public QFileDialog
{
  Q_OBJECT

public:
  QtFileDialog(QWidget* parent, const QString& caption, const QString& filter,
               const QString& settings_name, const QString* selected_filter = nullptr,
               const QString* dir_path = nullptr);
  ~QtFileDialog() override;

  void addWidgetToFileName(QWidget* widget);

  // One existing file, or the empty text when cancelled. Headless: no window opens.
  QString getOpenFileName();

private:
  QFrame* _filename_frame = nullptr;
};
