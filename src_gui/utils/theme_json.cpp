#include "utils/theme_json.h"

#include <QJsonArray>

#include "utils/color_text.h"

QColor readJsonColor(const QJsonValue& value)
{
  if (value.isString())
  {
    return ColorFromText(value.toString());
  }
  const QJsonArray channels = value.toArray();
  if (!value.isArray() || channels.size() < 3)
  {
    return {};
  }
  // Elements that are not integral numbers read as 0.
  const int red = channels[0].toInt(0);
  const int green = channels[1].toInt(0);
  const int blue = channels[2].toInt(0);
  const int alpha = channels.size() >= 4 ? channels[3].toInt(0) : 255;
  for (const int channel : {red, green, blue, alpha})
  {
    if (static_cast<unsigned>(channel) > 255U)
    {
      return {};
    }
  }
  return QColor(red, green, blue, alpha);
}
