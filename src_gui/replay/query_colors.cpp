/*
 * Leaves a query's valid colour alone and otherwise assigns a default.
 */
#include "replay/query_colors.h"

#include <QColor>

#include <array>
#include <string_view>

namespace vantu
{

void AssignQueryColor(LogQuery& query)
{
  static constexpr std::array<std::string_view, 5> default_colors{"#ef2929", "#8ae234", "#729fcf", "#ad7fa8",
                                                                   "#fcaf3e"};
  static unsigned color_counter = 0;
  if (QColor::fromString(query.color).isValid())
  {
    return;
  }
  // The counter advances only when a default is given out; the sixth gets the first colour again,
  // as 5 % 5 is 0.
  query.color = default_colors[color_counter % default_colors.size()];
  ++color_counter;
}

}  // namespace vantu
