/*
 * Moves a widget's geometry between Qt's saveGeometry() bytes and default-constructed QSettings,
 * whose location depends on the application's organization and application names.
 */
#include "utils/dialog_geometry.h"

#include <QSettings>
#include <QWidget>

void RestoreDialogGeometry(QWidget* widget, const QString& settings_key)
{
  const QVariant stored = QSettings().value(settings_key);
  if (stored.typeId() == QMetaType::QByteArray)
  {
    widget->restoreGeometry(stored.toByteArray());
  }
}

void SaveDialogGeometry(const QWidget* widget, const QString& settings_key)
{
  QSettings().setValue(settings_key, widget->saveGeometry());
}
