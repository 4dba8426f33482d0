/*
 * Checks saveSceneImage, which writes a graphics scene to an SVG or raster file chosen by the
 * path's suffix, and imagePathWithSuffix, which supplies a suffix when there is none. The fixture
 * gives each test its own temporary folder, an empty scene and a background colour. Tests fill the
 * scene, save it, then load the file again to check size and pixels, or check the error returned
 * for a failed save.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QGraphicsProxyWidget>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QWidget>

#include <bt_graphics/bt_graphics_scene.h>
#include <bt_graphics/bt_node_item.h>

#include "widgets/tree_image_export.h"

namespace
{

class TreeImageExportTest : public ::testing::Test
{
protected:
  // A pen would widen the item's bounding rectangle by half its width on each side; without one
  // the picture sizes below follow exactly from rect.
  void addBox(QRectF rect)
  {
    auto* item = scene.addRect(rect, QPen(Qt::NoPen), QBrush(Qt::white));
    item->setPos(0, 0);
  }
  QString path(const QString& name) const { return dir.filePath(name); }

  QTemporaryDir dir;
  QGraphicsScene scene;
  const QColor background{53, 53, 53};
};

} // namespace

TEST(TreeImagePath, NoSuffixBecomesSvg)
{
  EXPECT_EQ(imagePathWithSuffix("/tmp/tree"), "/tmp/tree.svg");
  // The dot in a folder name does not count as a suffix.
  EXPECT_EQ(imagePathWithSuffix("/tmp/some.dir/tree"), "/tmp/some.dir/tree.svg");
  EXPECT_EQ(imagePathWithSuffix("/tmp/tree.png"), "/tmp/tree.png");
  EXPECT_EQ(imagePathWithSuffix("/tmp/tree.SVG"), "/tmp/tree.SVG");
}

TEST_F(TreeImageExportTest, RasterIsThreeTimesTheSceneSize)
{
  // The box starts at (10, 20), so a size of exactly 1200 x 900 shows that the picture begins at
  // the items and not at the scene's origin.
  addBox(QRectF(10, 20, 400, 300));
  for (const QString name : {"tree.png", "tree.jpg"})
  {
    ASSERT_TRUE(saveSceneImage(scene, path(name), background).has_value()) << name.toStdString();
    const QImage image(path(name));
    EXPECT_EQ(image.size(), QSize(1200, 900)) << name.toStdString();
  }
  const QImage png(path("tree.png"));
  // Only the PNG is checked by pixel, because JPEG compression may alter colours.
  EXPECT_EQ(png.pixelColor(600, 450), QColor(Qt::white));
}

TEST_F(TreeImageExportTest, OversizedSceneIsRenderedWithinThePixelBudget)
{
  addBox(QRectF(0, 0, 400, 300));
  // At six times its size the scene needs 4.32 megapixels; a budget of a quarter halves each side.
  ASSERT_TRUE(saveSceneImage(scene, path("big.png"), background, 1'080'000).has_value());
  // The sizes fit a render at six times the scene that is halved when saved: 2400 x 1800 is cut to
  // 1200 x 900 by the budget, then stored as 600 x 450.
  EXPECT_EQ(QImage(path("big.png")).size(), QSize(600, 450));
}

TEST_F(TreeImageExportTest, EmptySceneGivesASmallBackgroundPicture)
{
  ASSERT_TRUE(saveSceneImage(scene, path("empty.png"), background).has_value());
  const QImage image(path("empty.png"));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.pixelColor(0, 0), background);
  EXPECT_EQ(image.pixelColor(image.width() - 1, image.height() - 1), background);

  ASSERT_TRUE(saveSceneImage(scene, path("empty.svg"), background).has_value());
  EXPECT_TRUE(QFile(path("empty.svg")).size() > 0);
}

TEST_F(TreeImageExportTest, SvgHasTheSceneSizeAsViewBox)
{
  addBox(QRectF(0, 0, 400, 300));
  ASSERT_TRUE(saveSceneImage(scene, path("tree.svg"), background).has_value());
  QFile file(path("tree.svg"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  EXPECT_TRUE(text.contains("<svg"));
  EXPECT_TRUE(text.contains("viewBox=\"0 0 400 300\"")) << text.left(600).toStdString();
}

// A canvas keeps its scene's rectangle larger than the tree; the picture still shows the items
// only, filling it.
TEST_F(TreeImageExportTest, SvgShowsTheItemsWhateverTheSceneRectangle)
{
  addBox(QRectF(0, 0, 400, 300));
  scene.setSceneRect(-1000, -1000, 3000, 3000);
  ASSERT_TRUE(saveSceneImage(scene, path("tree.svg"), background).has_value());
  QSvgRenderer svg(path("tree.svg"));
  ASSERT_TRUE(svg.isValid());
  QImage image(400, 300, QImage::Format_ARGB32);
  // Black differs from both the white box and the grey background, so an unpainted pixel cannot
  // pass for either.
  image.fill(Qt::black);
  QPainter painter(&image);
  svg.render(&painter);
  painter.end();
  // Two of the points lie a few pixels inside opposite corners. If the 3000 x 3000 scene rectangle
  // were exported, the box would shrink and miss them.
  for (const QPoint corner : {QPoint(3, 3), QPoint(396, 296), QPoint(200, 150)})
  {
    EXPECT_EQ(image.pixelColor(corner), QColor(Qt::white)) << corner.x() << "," << corner.y();
  }
}

TEST_F(TreeImageExportTest, FailedWritesAreReported)
{
  addBox(QRectF(0, 0, 40, 30));
  // Two paths point into a folder that does not exist. The other two have suffixes with no writer;
  // tree.SVG fails where tree.svg works, so case matters here.
  for (const QString name : {"missing/tree.png", "missing/tree.svg", "tree.SVG", "tree.nosuchformat"})
  {
    const auto result = saveSceneImage(scene, path(name), background);
    ASSERT_FALSE(result.has_value()) << name.toStdString();
    EXPECT_NE(result.error().find(path(name).toStdString()), std::string::npos);
    // A failed save must not leave a partial file behind.
    EXPECT_FALSE(QFile::exists(path(name)));
  }
}

// On screen a zoomed-out canvas leaves its node widgets out; the picture still shows them and the
// canvas stays zoomed out.
TEST_F(TreeImageExportTest, ZoomedOutCanvasExportsItsNodeWidgets)
{
  BtGraphics::BtGraphicsScene canvas;
  auto* node = new BtGraphics::BtNodeItem(1);
  auto* widget = new QWidget;
  widget->setAutoFillBackground(true);
  widget->setPalette(QPalette(QColor(200, 0, 200)));
  widget->setFixedSize(60, 30);
  node->setEmbeddedWidget(widget);
  canvas.addItem(node);
  canvas.setZoomedOut(true);
  // The proxy's rectangle is read in scene coordinates so that the widget can be found again in
  // the picture.
  const QRectF box = widget->graphicsProxyWidget()->sceneBoundingRect();
  const QRectF bounds = canvas.itemsBoundingRect();

  ASSERT_TRUE(saveSceneImage(canvas, path("zoomed.png"), background).has_value());
  const QImage image(path("zoomed.png"));
  // Saved at three times the scene's size.
  const QPointF centre = (box.center() - bounds.topLeft()) * 3.0;
  // The widget's centre is taken relative to the top left of the items and scaled by 3, because
  // the picture starts at that corner.
  EXPECT_EQ(image.pixelColor(centre.toPoint()), QColor(200, 0, 200));
  // The export has to restore the zoomed-out state if it changes it to draw the widgets.
  EXPECT_TRUE(canvas.isZoomedOut());
}
