/*
 * Compiles the expression once per pattern so that a test only runs it; for "*" it stays
 * default-built and no std::string is converted.
 */
#include "name_pattern.h"

NamePattern::NamePattern(const QString& pattern)
  : _everything(pattern == QStringLiteral("*"))
{
  if (!_everything)
  {
    _expression = QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive);
  }
}

bool NamePattern::matches(const QString& name) const
{
  return _everything || _expression.match(name).hasMatch();
}

bool NamePattern::matches(const std::string& name) const
{
  return _everything || matches(QString::fromStdString(name));
}
