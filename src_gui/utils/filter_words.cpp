/*
 * Sorts the words of a filter into two lists by their leading minus.
 */
#include "utils/filter_words.h"

void GetInOutFilters(const QString& filter, QStringList& filterIn, QStringList& filterOut)
{
  for (const QString& word : filter.split(' ', Qt::SkipEmptyParts))
  {
    if (word.startsWith('-'))
    {
      // Only the first minus is cut, so "--a" yields "-a".
      filterOut.append(word.mid(1));
    }
    else
    {
      filterIn.append(word);
    }
  }
}
