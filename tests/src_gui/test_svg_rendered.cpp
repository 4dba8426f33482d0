/*
 * Checks that GetSvgRendered loads an SVG with its black parts drawn in a given colour and returns
 * a QSvgRenderer parented to the given object. The tests paint that renderer onto a transparent
 * image and read the pixels back, for a temporary file and the built-in model icons; a missing
 * path must still give a renderer, but an invalid one.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <memory>

#include "utils/svg_rendered.h"

namespace
{

QImage render(QSvgRenderer& renderer)
{
  QImage image(30, 10, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  renderer.render(&painter);
  return image;
}

TEST(GetSvgRendered, EveryFormOfBlackTakesTheColour)
{
  QTemporaryDir dir;
  const QString path = dir.filePath("icon.svg");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="30" height="10" viewBox="0 0 30 10">
  <rect x="0" y="0" width="10" height="10" fill="#000000"/>
  <rect x="10" y="0" width="10" height="10" fill="currentColor"/>
  <rect x="20" y="0" width="10" height="10" fill="rgb(0%,0%,0%)"/>
</svg>)svg");
  file.close();

  QObject owner;
  QSvgRenderer* renderer = GetSvgRendered(path, QColor(10, 200, 30), &owner);
  ASSERT_TRUE(renderer->isValid());
  EXPECT_EQ(renderer->parent(), &owner);
  const QImage image = render(*renderer);
  // The image matches the 30 x 10 view box, so x = 5, 15 and 25 fall in the middle of the three
  // 10-unit rectangles, away from their edges.
  for (int x : {5, 15, 25})
  {
    EXPECT_EQ(image.pixelColor(x, 5), QColor(10, 200, 30)) << x;
  }
}

TEST(GetSvgRendered, UnreadableFileGivesAnEmptyRenderer)
{
  // With no parent given, the unique_ptr has to own the renderer.
  std::unique_ptr<QSvgRenderer> renderer(GetSvgRendered("/no/such/icon.svg", Qt::red, nullptr));
  ASSERT_NE(renderer, nullptr);
  EXPECT_FALSE(renderer->isValid());
}

TEST(GetSvgRendered, BuiltInModelIconsRecolour)
{
  for (const char* type : {"Action", "Condition", "Control", "Decorator", "SubTree", "Undefined"})
  {
    QObject owner;
    QSvgRenderer* renderer = GetSvgRendered(QString(":/resources/model_icons/%1.svg").arg(type), Qt::red, &owner);
    ASSERT_TRUE(renderer->isValid()) << type;
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer->render(&painter);
    painter.end();
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
    {
      for (int x = 0; x < image.width(); ++x)
      {
        const QColor pixel = image.pixelColor(x, y);
        // Antialiased edge pixels are partly transparent, so just the opaque ones must match the
        // colour exactly.
        if (pixel.alpha() == 255)
        {
          ++drawn;
          EXPECT_EQ(pixel.rgb(), QColor(Qt::red).rgb()) << type << " at " << x << "," << y;
        }
      }
    }
    // Without this floor an icon that draws nothing would pass the loop above.
    EXPECT_GT(drawn, 100) << type;
  }
}

}  // namespace
