/*
 * Two equal expanding spacers share the spare width and so keep the box in the middle of its cell.
 * With `enabled` false the user cannot clear it, so it stays checked.
 */
#include "editor/widgets/center_check_state_widget.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QSpacerItem>

CenterCheckStateWidget::CenterCheckStateWidget(bool enabled, QWidget* parent)
  : QWidget(parent)
  , checkbox(new QCheckBox(this))
{
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
  layout->addWidget(checkbox);
  layout->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
  checkbox->setChecked(true);
  checkbox->setEnabled(enabled);
  setToolTip(tr("Check to save file."));
}
