#pragma once

#include <QWidget>

class QBoxLayout;
class QFrame;

// The three answers to a breakpoint, floating on the canvas beside the node the executor waits
// at. It only reports the choice; its owner places, shows and hides it.
class GraphicsHookPrompt : public QWidget
{
  Q_OBJECT

public:
  explicit GraphicsHookPrompt(QWidget* parent = nullptr);

  // Side by side (Horizontal) or stacked (Vertical), always in the order Continue, FAILURE,
  // SUCCESS.
  void setButtonsOrientation(Qt::Orientation orientation);

signals:
  void successSelected();
  void failureSelected();
  void continueSelected();

private:
  QFrame* _frame;
  QBoxLayout* _layout;
  Qt::Orientation _orientation = Qt::Horizontal;
};
