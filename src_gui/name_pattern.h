#pragma once

#include <QRegularExpression>
#include <QString>

#include <string>

// A file-path glob matched against whole names, letters regardless of case ("*" and "?" do
// not match "/"). The pattern that is exactly "*" selects every name without matching.
class NamePattern
{
public:
  explicit NamePattern(const QString& pattern);

  bool matches(const QString& name) const;
  bool matches(const std::string& name) const;
  bool selectsEverything() const { return _everything; }

private:
  bool _everything;
  QRegularExpression _expression;
};
