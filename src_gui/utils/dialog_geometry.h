#pragma once

#include <QString>

class QWidget;

// A window's saved-geometry bytes kept under a settings key.
// Restores nothing when the key is missing or holds anything but such bytes.
void RestoreDialogGeometry(QWidget* widget, const QString& settings_key);
void SaveDialogGeometry(const QWidget* widget, const QString& settings_key);
