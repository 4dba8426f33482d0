#pragma once

#include <QWidget>

class QCheckBox;

// A check box centred in a table cell, checked from the start.
class CenterCheckStateWidget : public QWidget
{
  Q_OBJECT

public:
  explicit CenterCheckStateWidget(bool enabled, QWidget* parent = nullptr);

  QCheckBox* checkbox;
};
