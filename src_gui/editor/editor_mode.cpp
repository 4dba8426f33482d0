#include "editor/editor_mode.h"

#include <QAction>
#include <QWidget>

#include "data_controller.h"

EditorMode::EditorMode(DataController* dataController, ViewController* viewController, QObject* parent)
  : QObject(parent)
  , ModeAbstract(dataController, viewController)
  , _panel_widget(new QWidget)
  , _welcome_widget(new QWidget)
  , _reorder_action(new QAction(tr("Reorder"), this))
{
  _panel_widget->setObjectName("editorPanel");
  _welcome_widget->setObjectName("editorWelcome");
  _flags |= CopyPaste | UndoRedo | DropNode | ContextMenuNode | ModifyTreeId;

  _reorder_action->setObjectName("actionReorder");
  _reorder_action->setToolTip(tr("Auto-arrange the nodes (Ctrl+A)"));
}

EditorMode::~EditorMode() = default;

QString EditorMode::name() const
{
  return "Editor";
}

QString EditorMode::iconPath() const
{
  return ":/resources/icons_svg/edit-mode.svg";
}

bool EditorMode::canExit(bool)
{
  return true;
}

QWidget* EditorMode::leftPanel()
{
  return _panel_widget;
}

QWidget* EditorMode::welcomeWidget()
{
  return _welcome_widget;
}

void EditorMode::prepareToShow()
{
  // Whatever another mode left in the project goes; the built-in models come back.
  _data_controller->clear(false);
  _reorder_action->setEnabled(true);
}

void EditorMode::prepareToHide()
{
  _reorder_action->setEnabled(false);
}

QList<ButtonAction> EditorMode::buttonActions()
{
  return {ButtonAction(ButtonAction::Bottom, ":/resources/icons_svg/magic-wand-green.svg",
                       ":/resources/icons_svg/magic-wand.svg", _reorder_action, false)};
}

void EditorMode::onConfigRequested(TreeID, BtGraphics::NodeId, vantu::NodeInstance::Ptr, BtGraphics::ClickedArea, int)
{
}
