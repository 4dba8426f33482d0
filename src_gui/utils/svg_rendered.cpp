/*
 * Recolours an icon by plain text replacement in its SVG source before parsing, so black spelled
 * another way, such as "black", stays as it is.
 */
#include "utils/svg_rendered.h"

#include <QFile>
#include <QSvgRenderer>

QSvgRenderer* GetSvgRendered(const QString& filename, const QColor& color, QObject* parent)
{
  QString content;
  QFile file(filename);
  if (file.open(QIODevice::ReadOnly))
  {
    content = QString::fromUtf8(file.readAll());
  }
  const QString name = color.name(QColor::HexRgb);
  for (const char* black : {"#000000", "currentColor", "rgb(0%,0%,0%)"})
  {
    content.replace(QLatin1String(black), name);
  }
  return new QSvgRenderer(content.toUtf8(), parent);
}
