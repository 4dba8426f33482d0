#pragma once

#include <QColor>
#include <QPushButton>

// One colour cell of the theme editor: a flat button painted in its colour (over a
// checkerboard when translucent) that opens Qt's colour dialog when pushed.
class ColorSelectorWidget : public QPushButton
{
  Q_OBJECT

public:
  explicit ColorSelectorWidget(QWidget* parent = nullptr);

  // Emits colorChanged even when the colour is the same.
  void setColor(const QColor& color);
  QColor color() const { return _selected_color; }

signals:
  void colorChanged();

public slots:
  // Every colour tried in the dialog is taken at once; cancelling restores the colour before.
  void onPushed();

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QColor _selected_color = Qt::transparent;
};
