#pragma once

#include <QIcon>
#include <QProxyStyle>

#include <map>

// Draws the sub-tree controls of node widgets (the auto-remap check box and the expand button)
// as the application's style sheet draws those controls elsewhere: its check-box images, its
// button borders, no focus frames. Node widgets carry no style sheet; their colours come from
// the palettes the node widget sets. One instance serves every node widget.
class EmbeddedControlStyle : public QProxyStyle
{
public:
  static EmbeddedControlStyle* Instance();

  void polish(QWidget* widget) override;
  using QProxyStyle::polish;
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override;

private:
  EmbeddedControlStyle();

  void drawButton(const QStyleOption* option, QPainter* painter) const;
  const QIcon& indicator(const QStyleOption* option) const;

  QColor _border;
  QColor _border_active;
  // By the file name's suffix after "checkbox_".
  std::map<QString, QIcon> _indicators;
};
