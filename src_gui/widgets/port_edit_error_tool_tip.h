#pragma once

#include <QLabel>
#include <QPointer>

// The small window listing a port editor's errors while the mouse is over the editor. It is a
// top-level tool tip that never takes the focus and deletes itself at the first leave of its
// editor, click, key or wheel event elsewhere, or when its editor goes away.
class PortEditErrorToolTip : public QLabel
{
  Q_OBJECT

public:
  static QPointer<PortEditErrorToolTip> create(const QString& text, QWidget* anchor, QWidget* parent);

  PortEditErrorToolTip(const QString& text, QWidget* anchor, QWidget* parent);

  bool eventFilter(QObject* object, QEvent* event) override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  bool isAnchorOrInside(QObject* object) const;

  QPointer<QWidget> _anchorWidget;
};
