/*
 * Fills and serves one shared table from role names to colours: loadJSON merges a theme into it
 * and param reads what was loaded before.
 */
#include "utils/node_style.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

#include "utils/color_text.h"

TreeNodeStyle& TreeNodeStyle::Global()
{
  static TreeNodeStyle style;
  return style;
}

QColor TreeNodeStyle::param(const QString& key) const
{
  return _colors.value(key);
}

void TreeNodeStyle::loadJSON(const QString& json_text)
{
  // Malformed JSON, a missing key and a value that is no object all end as an empty object, caught
  // before the table changes.
  const QJsonObject roles =
      QJsonDocument::fromJson(json_text.toUtf8()).object().value(QStringLiteral("BehaviorTreeNodeStyle")).toObject();
  if (roles.isEmpty())
  {
    throw std::runtime_error("Error in JSON file");
  }
  for (auto it = roles.constBegin(); it != roles.constEnd(); ++it)
  {
    _params.insert(it.key(), it.value().toString());
    _colors.insert(it.key(), ColorFromText(it.value().toString()));
  }
}
