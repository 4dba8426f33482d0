/*
 * Paints a button as a colour swatch and edits its colour live through a dialog. While the dialog
 * is open its current colour goes straight to setColor, which stores it, asks for a repaint and
 * emits colorChanged, so listeners follow the colours tried and also the restore after a cancel.
 * paintEvent draws the whole button without the base class.
 */
#include "widgets/color_selector_widget.h"

#include <QColorDialog>
#include <QPainter>

#include "utils/modal_dialog.h"

namespace
{
constexpr int kCheckerSize = 4;
const QColor kOutline(0x33, 0x33, 0x33);
const QColor kCheckerGrey(192, 192, 192);
}  // namespace

ColorSelectorWidget::ColorSelectorWidget(QWidget* parent) : QPushButton(parent)
{
  setFlat(true);
  connect(this, &QPushButton::clicked, this, &ColorSelectorWidget::onPushed);
}

void ColorSelectorWidget::setColor(const QColor& color)
{
  _selected_color = color;
  setStyleSheet("border: 1px solid #333333;");
  update();
  emit colorChanged();
}

void ColorSelectorWidget::onPushed()
{
  // A copy is needed because setColor overwrites _selected_color while the dialog runs.
  const QColor before = _selected_color;
  QColorDialog dialog(before, this);
  dialog.setOptions(QColorDialog::ShowAlphaChannel | QColorDialog::DontUseNativeDialog);
  connect(&dialog, &QColorDialog::currentColorChanged, this, &ColorSelectorWidget::setColor);
  if (RunModalDialog(dialog) != QDialog::Accepted)
  {
    setColor(before);
  }
}

void ColorSelectorWidget::paintEvent(QPaintEvent*)
{
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, false);
  const QRect inner = rect().adjusted(1, 1, -1, -1);
  // An opaque colour would hide the checkerboard completely, so the squares are drawn for
  // translucent colours only.
  if (_selected_color.alpha() < 255)
  {
    for (int y = inner.top(); y <= inner.bottom(); y += kCheckerSize)
    {
      for (int x = inner.left(); x <= inner.right(); x += kCheckerSize)
      {
        const int column = (x - inner.left()) / kCheckerSize;
        const int row = (y - inner.top()) / kCheckerSize;
        // Clipping keeps the last squares inside: an inner width of 10 gives columns at offsets 0,
        // 4 and 8, the last one 2 px wide.
        const QRect square = QRect(x, y, kCheckerSize, kCheckerSize).intersected(inner);
        painter.fillRect(square, (column + row) % 2 == 1 ? kCheckerGrey : QColor(Qt::white));
      }
    }
  }
  painter.fillRect(inner, _selected_color);
  painter.setPen(kOutline);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(0, 0, width() - 2, height() - 2);
}
