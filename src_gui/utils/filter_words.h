#pragma once

#include <QString>
#include <QStringList>

// Splits a name filter on spaces (empty parts dropped, no quoting): a word with a leading '-'
// goes without it to `filterOut`, every other word to `filterIn`. Both lists are appended to.
void GetInOutFilters(const QString& filter, QStringList& filterIn, QStringList& filterOut);
