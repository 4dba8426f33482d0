#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace marionex
{

struct ErrorDetails
{
  QString code;
  QString message;
  QJsonObject details;

  QJsonObject toJson() const;
};

// The "details" object of an element-not-found failure.
QJsonObject buildElementNotFoundError(const QString& searchedPath, const QString& partialMatch,
                                      const QStringList& availableChildren);

}  // namespace marionex
