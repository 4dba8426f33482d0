#pragma once

#include "bt_graphics/bt_types.h"

#include <QFontMetrics>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QWidget>

namespace BtGraphics
{

// Size of one node and where its ports, caption and embedded widget sit, in the node's local
// coordinates: the node's rectangle runs from (0, 0) to (width, height).
class BtNodeGeometry
{
public:
  explicit BtNodeGeometry(PortLayout layout);

  // Stores the inputs and computes the size from them.
  void recompute(bool hasInput, bool hasOutput, const QString& caption, QWidget* widget);
  // The same for a node whose widget is not made: its content takes `content`'s room.
  void recompute(bool hasInput, bool hasOutput, const QString& caption, QSize content);

  [[nodiscard]] QSize size() const { return _size; }
  void setSize(QSize size) { _size = size; }

  // Does not recompute: the owner recomputes its item afterwards.
  void setLayout(PortLayout layout) { _layout = layout; }
  [[nodiscard]] PortLayout layout() const { return _layout; }

  [[nodiscard]] QPointF portPosition(PortType port) const;
  [[nodiscard]] QPointF portTextPosition(PortType port) const;
  [[nodiscard]] QRectF captionRect() const;
  [[nodiscard]] QPointF captionPosition() const;
  [[nodiscard]] QPointF widgetPosition() const;
  [[nodiscard]] bool checkPortHit(PortType port, QPointF localPoint) const;
  // Widened on the port sides by the margin of the process-wide node style.
  [[nodiscard]] QRectF boundingRect() const;

  [[nodiscard]] unsigned portSize() const { return _portSize; }
  [[nodiscard]] unsigned portSpacing() const { return _portSpacing; }

  // The size rule on plain numbers; anyPort counts only in the horizontal layout.
  [[nodiscard]] static QSize computeSize(PortLayout layout, bool anyPort, QSize caption, QSize widget,
                                         unsigned portSize, unsigned portSpacing);

private:
  [[nodiscard]] bool showsPort(PortType port) const;

  PortLayout _layout;
  QSize _size{-1, -1};
  bool _hasInput = false;
  bool _hasOutput = false;
  QString _caption;
  QPointer<QWidget> _embeddedWidget;
  QSize _content{0, 0};
  unsigned _portSize = 20;
  unsigned _portSpacing = 4;
  QFontMetrics _fontMetrics;
  QFontMetrics _boldFontMetrics;
};

} // namespace BtGraphics
