/*
 * Hands out a renderer that is still in use for the same file and colour, and parses the icon only
 * when there is none.
 */
#include "utils/shared_svg_renderer.h"

#include <QSvgRenderer>

#include <map>
#include <utility>

#include "utils/svg_rendered.h"

std::shared_ptr<QSvgRenderer> SharedSvgRenderer(const QString& filename, const QColor& color)
{
  static std::map<std::pair<QString, QString>, std::weak_ptr<QSvgRenderer>> cache;

  // GetSvgRendered uses only the opaque colour.
  const std::pair<QString, QString> key(filename, color.name(QColor::HexRgb));
  if (auto renderer = cache[key].lock())
  {
    return renderer;
  }
  // Sweeping on each miss keeps dead entries from piling up. It also drops the empty one
  // cache[key] has just inserted, which is set again below.
  std::erase_if(cache, [](const auto& entry) { return entry.second.expired(); });
  std::shared_ptr<QSvgRenderer> renderer(GetSvgRendered(filename, color, nullptr));
  cache[key] = renderer;
  return renderer;
}
