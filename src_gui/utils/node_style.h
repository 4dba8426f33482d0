#pragma once

#include <QColor>
#include <QMap>
#include <QString>

// The role colours of a theme that the program reads.
namespace BT
{
inline constexpr const char* CommentColor = "CommentColor";
inline constexpr const char* LockedBackground = "LockedBackground";
inline constexpr const char* RunningColor = "RunningColor";
inline constexpr const char* SuccessColor = "SuccessColor";
inline constexpr const char* FailureColor = "FailureColor";
}  // namespace BT

// The process-wide table of role colours, filled from the "BehaviorTreeNodeStyle" object of a
// theme. A new theme overwrites the keys it holds; the others keep the colours loaded before.
class TreeNodeStyle
{
public:
  static TreeNodeStyle& Global();

  // The colour stored under `key`; the invalid colour for a key never loaded.
  QColor param(const QString& key) const;

  // Throws std::runtime_error("Error in JSON file") when the theme has no non-empty
  // "BehaviorTreeNodeStyle" object; the table is then left as it was.
  void loadJSON(const QString& json_text);

private:
  QMap<QString, QString> _params;
  // The colours of the texts, read once: a monitor looks them up for every node it restyles.
  QMap<QString, QColor> _colors;
};
