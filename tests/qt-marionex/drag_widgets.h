#pragma once

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QStringList>
#include <QWidget>

// Starts a drag of its text once the pointer has moved far enough with the left button held, once
// per press, as item views do; counts the moves and releases it gets.
class DragSource : public QLabel
{
public:
  using QLabel::QLabel;

  int moves = 0;
  int releases = 0;

protected:
  void mousePressEvent(QMouseEvent* event) override
  {
    pressedAt_ = event->position().toPoint();
    dragged_ = false;
  }
  void mouseReleaseEvent(QMouseEvent*) override { ++releases; }
  void mouseMoveEvent(QMouseEvent* event) override
  {
    ++moves;
    if (dragged_ || !(event->buttons() & Qt::LeftButton) ||
        (event->position().toPoint() - pressedAt_).manhattanLength() < QApplication::startDragDistance())
    {
      return;
    }
    dragged_ = true;
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setText(text());
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction);
  }

private:
  QPoint pressedAt_;
  bool dragged_ = false;
};

// Takes drops of text and keeps what came.
class DropTarget : public QWidget
{
public:
  explicit DropTarget(QWidget* parent = nullptr) : QWidget(parent) { setAcceptDrops(true); }

  QStringList dropped;

protected:
  void dragEnterEvent(QDragEnterEvent* event) override
  {
    if (event->mimeData()->hasText())
    {
      event->acceptProposedAction();
    }
  }
  void dropEvent(QDropEvent* event) override
  {
    dropped.append(event->mimeData()->text());
    event->acceptProposedAction();
  }
};

// A shown window with a drag source, holding the text "payload", beside a drop target.
struct DragWindow
{
  DragWindow() : source(new DragSource("payload")), target(new DropTarget)
  {
    auto* layout = new QHBoxLayout(&window);
    source->setMinimumSize(150, 100);
    target->setMinimumSize(150, 100);
    layout->addWidget(source);
    layout->addWidget(target);
    window.setGeometry(100, 200, 400, 150);
    window.show();
  }

  QWidget window;
  DragSource* source;
  DropTarget* target;
};
