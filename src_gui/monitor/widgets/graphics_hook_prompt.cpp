/*
 * Builds a frame with three buttons and turns their group ids into signals. The buttons belong to
 * the frame, not to the layout that arranges them, so a change of orientation can replace the
 * layout and move the same buttons over with their connections intact.
 */
#include "monitor/widgets/graphics_hook_prompt.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
constexpr int kMargin = 4;

QBoxLayout* newButtonsLayout(Qt::Orientation orientation)
{
  QBoxLayout* layout = orientation == Qt::Horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout)
                                                     : static_cast<QBoxLayout*>(new QVBoxLayout);
  layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  layout->setSpacing(kMargin);
  return layout;
}
}  // namespace

GraphicsHookPrompt::GraphicsHookPrompt(QWidget* parent)
  : QWidget(parent)
  , _frame(new QFrame(this))
  , _layout(newButtonsLayout(Qt::Horizontal))
{
  // On a canvas the prompt lives outside the window, whose style sheet draws small buttons.
  setStyleSheet("QPushButton[small=\"true\"] { font-size: 10pt; padding: 2px; }");
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(_frame);
  _frame->setStyleSheet("QFrame{ background-color: rgba(255,255,255,0.5);border-width: 1px;border-style: "
                        "solid;border-radius: 4px;border-color: rgb(0,0,0);}");
  _frame->setLayout(_layout);

  auto* group = new QButtonGroup(this);
  const char* texts[] = {"Continue", "FAILURE", "SUCCESS"};
  for (int id = 0; id < 3; ++id)
  {
    auto* button = new QPushButton(texts[id], _frame);
    button->setProperty("small", true);
    _layout->addWidget(button);
    // The id is the index in texts, and the switch below relies on it: 0 is Continue, 1 FAILURE
    // and 2 SUCCESS. Reordering the texts means reordering the cases.
    group->addButton(button, id);
  }
  connect(group, &QButtonGroup::idClicked, this, [this](int id) {
    switch (id)
    {
      case 0:
        emit continueSelected();
        break;
      case 1:
        emit failureSelected();
        break;
      default:
        emit successSelected();
        break;
    }
  });
  // The layout built above and _orientation both start as Horizontal, so this call does not return
  // early: it stacks the buttons and sizes the prompt.
  setButtonsOrientation(Qt::Vertical);
}

void GraphicsHookPrompt::setButtonsOrientation(Qt::Orientation orientation)
{
  if (orientation == _orientation)
  {
    return;
  }
  _orientation = orientation;
  QBoxLayout* layout = newButtonsLayout(orientation);
  // Taking the first item each time keeps the button order. Deleting the item frees the layout's
  // wrapper and not the button.
  while (QLayoutItem* item = _layout->takeAt(0))
  {
    if (QWidget* widget = item->widget())
    {
      layout->addWidget(widget);
    }
    delete item;
  }
  // The old layout must go first, since a widget that still has a layout does not accept another.
  delete _layout;
  _frame->setLayout(layout);
  _layout = layout;
  _frame->adjustSize();
  adjustSize();
}
