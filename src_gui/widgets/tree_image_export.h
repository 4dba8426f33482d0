#pragma once

#include <QColor>
#include <QString>

#include <vantu2/expected.h>

class QGraphicsScene;

// Saves the items of a scene as a picture. The suffix "svg" (lower case) writes a vector image;
// any other suffix a raster image in the format Qt's writers know for it, rendered at six times
// the scene's size over `background` and saved at three times.
// Raster renders stay within `maxPixels`; larger scenes are rendered at a smaller scale.
// An empty scene gives a small picture of the background. Fails when the file is not written.
inline constexpr qint64 MaxRasterPixels = 100'000'000;
vantu::Valid saveSceneImage(QGraphicsScene& scene, const QString& filePath, const QColor& background,
                            qint64 maxPixels = MaxRasterPixels);

// The path with ".svg" appended when it has no suffix.
QString imagePathWithSuffix(const QString& filePath);
