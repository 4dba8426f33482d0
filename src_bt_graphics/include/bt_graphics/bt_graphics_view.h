#pragma once

#include <QGraphicsView>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QRectF>

namespace BtGraphics
{

class BtGraphicsScene;

// Shows a canvas scene with a zoom range, wheel zoom, hand panning that runs past the scene's
// edges, Shift for rubber-band selection and a two-level background grid. Below a readable scale
// it draws the nodes and edges itself, all in one batch.
class BtGraphicsView : public QGraphicsView
{
  Q_OBJECT

public:
  static constexpr double ScaleStep = 1.2;
  static constexpr double FineGridStep = 15.0;
  static constexpr double CoarseGridStep = 150.0;

  explicit BtGraphicsView(QWidget* parent = nullptr);
  explicit BtGraphicsView(BtGraphicsScene* scene, QWidget* parent = nullptr);

  void setScaleRange(double minimum, double maximum);
  void getScaleRange(double& minimum, double& maximum) const;
  [[nodiscard]] double getScale() const;
  void centerScene();

signals:
  void scaleChanged(double scale);
  void voidPressed();

public slots:
  void scaleUp();
  void scaleDown();
  void setupScale(double scale);

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void drawBackground(QPainter* painter, const QRectF& rect) override;

private:
  void drawGrid(QPainter* painter, double step, const QColor& color) const;
  // Tells a canvas scene whether the current scale is below a readable size.
  void updateSceneDetail();
  // Below it, a view of a canvas scene draws the overview itself (paintOverview).
  void drawOverview(bool overview);
  void updateOverview(const QList<QRectF>& rects);
  void paintOverview(BtGraphicsScene& canvas, const QRect& exposed);

  double _minScale = 0.3;
  double _maxScale = 2.0;
  QPointF _clickPos;
  // The scene whose overview the view draws, if any.
  QPointer<QGraphicsScene> _overviewScene;
};

} // namespace BtGraphics
