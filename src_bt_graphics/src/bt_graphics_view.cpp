#include "bt_graphics/bt_graphics_view.h"

#include "bt_graphics/bt_connection_item.h"
#include "bt_graphics/bt_graphics_scene.h"
#include "bt_graphics/bt_node_item.h"
#include "bt_graphics/bt_types.h"
#include "bt_graphics/bt_view_style.h"
#include "bt_overview_painter.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionRubberBand>
#include <QVarLengthArray>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace BtGraphics
{

namespace
{

// Half of the largest scene coordinate range the view lets the user reach.
constexpr double SceneReach = 32767.0;
// A grid whose lines would lie closer than this on screen is left out: it would only grey the
// background and cost time on large overviews.
constexpr double MinimumGridSpacingPixels = 5.0;

// The scene's item index cuts its rectangle in halves across and along by turns, whatever its
// shape: a long, thin tree cut so files each node in dozens of slivers. A square around the tree
// is cut evenly.
QRectF squareAround(const QRectF& rect)
{
  const double side = std::max(rect.width(), rect.height());
  QRectF square(0, 0, side, side);
  square.moveCenter(rect.center());
  return square;
}

} // namespace

BtGraphicsView::BtGraphicsView(QWidget* parent)
  : QGraphicsView(parent)
{
  setDragMode(ScrollHandDrag);
  setRenderHint(QPainter::Antialiasing);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setTransformationAnchor(AnchorUnderMouse);
  setCacheMode(CacheBackground);
  setViewportUpdateMode(BoundingRectViewportUpdate);
  setBackgroundBrush(QBrush(defaultViewStyle().BackgroundColor));
  setSceneRect(-SceneReach, -SceneReach, 2 * SceneReach, 2 * SceneReach);
}

BtGraphicsView::BtGraphicsView(BtGraphicsScene* scene, QWidget* parent)
  : BtGraphicsView(parent)
{
  setScene(scene);
  updateSceneDetail();
}

void BtGraphicsView::updateSceneDetail()
{
  const bool zoomedOut = BtOverviewPainter::applies(transform());
  auto* canvas = qobject_cast<BtGraphicsScene*>(scene());
  if (canvas != nullptr)
  {
    canvas->setZoomedOut(zoomedOut);
  }
  drawOverview(canvas != nullptr && zoomedOut);
}

void BtGraphicsView::drawOverview(bool overview)
{
  QGraphicsScene* drawn = overview ? scene() : nullptr;
  if (drawn == _overviewScene)
  {
    return;
  }
  // Qt repaints an item where the view last drew it, and the overview draws none through Qt.
  // While anyone listens, the scene reports its changes in scene coordinates instead.
  if (_overviewScene)
  {
    // Also the connection Qt makes for each view once anyone listens.
    disconnect(_overviewScene, &QGraphicsScene::changed, this, nullptr);
  }
  _overviewScene = drawn;
  if (drawn)
  {
    connect(drawn, &QGraphicsScene::changed, this, &BtGraphicsView::updateOverview);
  }
}

void BtGraphicsView::updateOverview(const QList<QRectF>& rects)
{
  // A scene repainting all of itself, as it does when an item leaves it, reports only its
  // rectangle, which need not hold the items any more.
  if (rects.size() == 1 && rects.front() == scene()->sceneRect())
  {
    viewport()->update();
    return;
  }
  updateScene(rects);
}

void BtGraphicsView::setScaleRange(double minimum, double maximum)
{
  if (minimum > maximum)
  {
    std::swap(minimum, maximum);
  }
  _minScale = std::max(minimum, 0.0);
  _maxScale = std::max(maximum, 0.0);
  setupScale(getScale());
}

void BtGraphicsView::getScaleRange(double& minimum, double& maximum) const
{
  minimum = _minScale;
  maximum = _maxScale;
}

double BtGraphicsView::getScale() const
{
  return transform().m11();
}

void BtGraphicsView::setupScale(double scale)
{
  scale = std::min(scale, _maxScale);
  scale = std::max(scale, _minScale);
  if (scale <= 0 || scale == getScale())
  {
    return;
  }
  setTransform(QTransform::fromScale(scale, scale));
  updateSceneDetail();
  emit scaleChanged(scale);
}

void BtGraphicsView::scaleUp()
{
  const double stepped = getScale() * ScaleStep;
  if (_maxScale > 0 && stepped >= _maxScale)
  {
    setupScale(stepped);
    return;
  }
  scale(ScaleStep, ScaleStep);
  updateSceneDetail();
  emit scaleChanged(getScale());
}

void BtGraphicsView::scaleDown()
{
  const double stepped = getScale() / ScaleStep;
  if (_minScale > 0 && stepped <= _minScale)
  {
    setupScale(stepped);
    return;
  }
  scale(1 / ScaleStep, 1 / ScaleStep);
  updateSceneDetail();
  emit scaleChanged(getScale());
}

void BtGraphicsView::centerScene()
{
  QGraphicsScene* scene = this->scene();
  if (!scene)
  {
    return;
  }
  // The measure is kept in the scene's rectangle: a scene that follows its items measures them
  // all in each turn in which one moved.
  const auto* canvas = qobject_cast<const BtGraphicsScene*>(scene);
  const QRectF rect = canvas ? canvas->treeBoundingRect() : scene->itemsBoundingRect();
  scene->setSceneRect(squareAround(rect));
  if (rect.width() > width() || rect.height() > height())
  {
    fitInView(rect, Qt::KeepAspectRatio);
    updateSceneDetail();
  }
  centerOn(rect.center());
}

void BtGraphicsView::mousePressEvent(QMouseEvent* event)
{
  if (!itemAt(event->position().toPoint()))
  {
    emit voidPressed();
  }
  QGraphicsView::mousePressEvent(event);
  if (event->button() == Qt::LeftButton)
  {
    _clickPos = mapToScene(event->position().toPoint());
  }
}

void BtGraphicsView::mouseMoveEvent(QMouseEvent* event)
{
  QGraphicsView::mouseMoveEvent(event);
  QGraphicsScene* scene = this->scene();
  if (scene && !scene->mouseGrabberItem() && event->buttons() == Qt::LeftButton &&
      !(event->modifiers() & Qt::ShiftModifier))
  {
    // Zero while the hand drag keeps the point under the pointer; at an edge the rectangle
    // itself moves, so panning never stops.
    const QPointF difference = _clickPos - mapToScene(event->position().toPoint());
    setSceneRect(sceneRect().translated(difference));
  }
}

void BtGraphicsView::wheelEvent(QWheelEvent* event)
{
  const int delta = event->angleDelta().y();
  if (delta == 0)
  {
    event->ignore();
    return;
  }
  if (delta > 0)
  {
    scaleUp();
  }
  else
  {
    scaleDown();
  }
  event->accept();
}

void BtGraphicsView::keyPressEvent(QKeyEvent* event)
{
  if (event->key() == Qt::Key_Shift)
  {
    setDragMode(RubberBandDrag);
  }
  QGraphicsView::keyPressEvent(event);
}

void BtGraphicsView::keyReleaseEvent(QKeyEvent* event)
{
  if (event->key() == Qt::Key_Shift)
  {
    setDragMode(ScrollHandDrag);
  }
  QGraphicsView::keyReleaseEvent(event);
}

void BtGraphicsView::showEvent(QShowEvent* event)
{
  centerScene();
  QGraphicsView::showEvent(event);
}

void BtGraphicsView::paintEvent(QPaintEvent* event)
{
  // The owner may set the transform directly; the scene's detail must match what is drawn.
  updateSceneDetail();
  if (auto* canvas = qobject_cast<BtGraphicsScene*>(scene()); canvas != nullptr && _overviewScene == canvas)
  {
    paintOverview(*canvas, event->rect());
    return;
  }
  QGraphicsView::paintEvent(event);
}

void BtGraphicsView::paintOverview(BtGraphicsScene& canvas, const QRect& exposed)
{
  // What QGraphicsView::paintEvent does, but with the nodes and edges drawn in one batch: the
  // scene would sort, prepare and paint each of thousands of small boxes and edges on its own.
  QPainter painter(viewport());
  painter.setRenderHints(renderHints());
  const QTransform toDevice = viewportTransform();
  painter.setWorldTransform(toDevice);
  const QRectF exposedScene = mapToScene(exposed).boundingRect();
  drawBackground(&painter, exposedScene);

  BtOverviewPainter overview(toDevice, exposed);
  const auto addConnection = [&overview](const BtConnectionItem& connection) {
    if (connection.isVisible())
    {
      overview.add(connection, connection.sceneTransform());
    }
  };
  canvas.visitTree(
    [&overview](const BtNodeItem& node) {
      if (node.isVisible())
      {
        overview.add(node, node.sceneTransform());
      }
    },
    addConnection);
  if (const BtConnectionItem* draft = canvas.draftConnection())
  {
    addConnection(*draft);
  }
  overview.paint(&painter);

  canvas.paintOverlays(&painter);
  drawForeground(&painter, exposedScene);

  const QRect band = rubberBandRect();
  if (!band.isEmpty())
  {
    painter.setWorldTransform(QTransform());
    QStyleOptionRubberBand option;
    option.initFrom(viewport());
    option.rect = band;
    option.shape = QRubberBand::Rectangle;
    QStyleHintReturnMask mask;
    if (viewport()->style()->styleHint(QStyle::SH_RubberBand_Mask, &option, viewport(), &mask))
    {
      painter.setClipRegion(mask.region, Qt::IntersectClip);
    }
    viewport()->style()->drawControl(QStyle::CE_RubberBand, &option, &painter, viewport());
  }
}

void BtGraphicsView::drawBackground(QPainter* painter, const QRectF& rect)
{
  const BtViewStyle& style = defaultViewStyle();
  if (backgroundBrush().color() != style.BackgroundColor)
  {
    setBackgroundBrush(QBrush(style.BackgroundColor));
  }
  QGraphicsView::drawBackground(painter, rect);
  drawGrid(painter, FineGridStep, style.FineGridColor);
  drawGrid(painter, CoarseGridStep, style.CoarseGridColor);
}

void BtGraphicsView::drawGrid(QPainter* painter, double step, const QColor& color) const
{
  if (step * getScale() < MinimumGridSpacingPixels)
  {
    return;
  }
  const QPointF tl = mapToScene(0, 0);
  const QPointF br = mapToScene(viewport()->width() - 1, viewport()->height() - 1);
  const auto left = static_cast<long>(std::floor(tl.x() / step - 0.5));
  const auto right = static_cast<long>(std::floor(br.x() / step + 1));
  const auto bottom = static_cast<long>(std::floor(tl.y() / step - 0.5));
  const auto top = static_cast<long>(std::floor(br.y() / step + 1));

  QVarLengthArray<QLineF, 512> lines;
  for (long xi = left; xi <= right; ++xi)
  {
    lines.append(QLineF(xi * step, bottom * step, xi * step, top * step));
  }
  for (long yi = bottom; yi <= top; ++yi)
  {
    lines.append(QLineF(left * step, yi * step, right * step, yi * step));
  }
  painter->setPen(QPen(color, 1.0));
  painter->drawLines(lines.constData(), static_cast<int>(lines.size()));
}

} // namespace BtGraphics
