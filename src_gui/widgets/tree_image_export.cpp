/*
 * Renders a graphics scene into a vector or raster file, chosen by the path's suffix.
 * saveSceneImage first switches a zoomed-out canvas to full detail, then hands over to saveSvg or
 * saveRaster, and the canvas gets its zoomed-out state back on return. Both writers take the
 * picture's size from sceneBounds and report failures as a text with the path and a reason.
 */
#include "widgets/tree_image_export.h"

#include <QFile>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>

#include <bt_graphics/bt_graphics_scene.h>

namespace
{

// Raster renders are six times the scene's size and saved at half of that, so text and lines
// stay smooth.
constexpr double RenderScale = 6.0;
// An empty tree still gives a picture of this many scene units.
constexpr int EmptySceneSide = 32;

QRect sceneBounds(const QGraphicsScene& scene)
{
  const QRect bounds = scene.itemsBoundingRect().toRect();
  // Covers an empty scene and also items so thin that a side rounds to 0, since a picture needs
  // both sides.
  if (bounds.width() < 1 || bounds.height() < 1)
  {
    return QRect(bounds.topLeft(), QSize(EmptySceneSide, EmptySceneSide));
  }
  return bounds;
}

vantu::Valid writeFailure(const QString& filePath, const QString& reason)
{
  return std::unexpected(QString("Could not write the image \"%1\": %2").arg(filePath, reason).toStdString());
}

vantu::Valid saveSvg(QGraphicsScene& scene, const QString& filePath)
{
  const QRect bounds = sceneBounds(scene);
  QFile file(filePath);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
  {
    return writeFailure(filePath, file.errorString());
  }
  QSvgGenerator generator;
  generator.setOutputDevice(&file);
  generator.setSize(bounds.size());
  generator.setViewBox(QRect(QPoint(0, 0), bounds.size()));
  QPainter painter;
  if (!painter.begin(&generator))
  {
    return writeFailure(filePath, "the vector image could not be started");
  }
  if (!scene.items().isEmpty())
  {
    scene.render(&painter, QRectF(), scene.itemsBoundingRect(), Qt::KeepAspectRatio);
  }
  // The painter has to finish before the file closes, as the generator writes to it until then.
  painter.end();
  // Closing writes out what is still buffered, so the error is checked only afterwards.
  file.close();
  if (file.error() != QFileDevice::NoError)
  {
    return writeFailure(filePath, file.errorString());
  }
  return {};
}

vantu::Valid saveRaster(QGraphicsScene& scene, const QString& filePath, const QColor& background, qint64 maxPixels)
{
  const QRectF source = scene.itemsBoundingRect();
  const QRect bounds = sceneBounds(scene);
  double scale = RenderScale;
  // Computed in double, as the product could exceed an int for large scenes.
  const double pixels = bounds.width() * scale * bounds.height() * scale;
  if (pixels > static_cast<double>(maxPixels))
  {
    // The square root spreads the cut over both sides. A scene of 10000 x 5000 would take 1.8
    // billion pixels; with a limit of 100 million the scale drops from 6 to about 1.41, giving
    // 14142 x 7071.
    scale *= std::sqrt(static_cast<double>(maxPixels) / pixels);
  }
  // At least 2, because the saved width is half of it and must not become 0.
  const int width = std::max(2, static_cast<int>(std::lround(bounds.width() * scale)));
  const int height = std::max(1, static_cast<int>(std::lround(bounds.height() * scale)));

  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull())
  {
    return writeFailure(filePath, "not enough memory for the picture");
  }
  // A new QImage holds uninitialised pixels, so it is filled even when there is nothing to draw.
  image.fill(background);
  if (!scene.items().isEmpty())
  {
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    scene.render(&painter, QRectF(0, 0, width, height), source, Qt::KeepAspectRatio);
  }
  const QImage saved = image.scaledToWidth(width / 2, Qt::SmoothTransformation);
  if (!saved.save(filePath))
  {
    return writeFailure(filePath, "no permission, or no image writer for this suffix");
  }
  return {};
}

// A canvas zoomed out on screen leaves its node widgets out; a picture, drawn at its own scale,
// shows them.
class FullDetail
{
public:
  // For a scene of another class the cast gives null and the guard does nothing. _zoomedOut is
  // initialised from _canvas, so _canvas must stay declared first.
  explicit FullDetail(QGraphicsScene& scene)
    : _canvas(qobject_cast<BtGraphics::BtGraphicsScene*>(&scene)), _zoomedOut(_canvas && _canvas->isZoomedOut())
  {
    if (_zoomedOut)
    {
      _canvas->setZoomedOut(false);
    }
  }
  ~FullDetail()
  {
    if (_zoomedOut)
    {
      _canvas->setZoomedOut(true);
    }
  }
  // A copy would switch the canvas back a second time, possibly while it is still being drawn.
  FullDetail(const FullDetail&) = delete;
  FullDetail& operator=(const FullDetail&) = delete;

private:
  BtGraphics::BtGraphicsScene* _canvas;
  bool _zoomedOut;
};

} // namespace

QString imagePathWithSuffix(const QString& filePath)
{
  // "tree" becomes "tree.svg" and "tree.png" stays; a name such as "v1.2" counts as having the
  // suffix "2".
  return QFileInfo(filePath).suffix().isEmpty() ? filePath + ".svg" : filePath;
}

vantu::Valid saveSceneImage(QGraphicsScene& scene, const QString& filePath, const QColor& background,
                            qint64 maxPixels)
{
  // Needs a name to live until the return, and must come before the bounds are measured, as the
  // node widgets can change them.
  const FullDetail detail(scene);
  if (QFileInfo(filePath).suffix() == "svg")
  {
    return saveSvg(scene, filePath);
  }
  return saveRaster(scene, filePath, background, maxPixels);
}
