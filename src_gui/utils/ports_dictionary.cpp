/*
 * Holds one list model, created empty on the first Instance() call and deleted with the static
 * dictionary at program exit.
 */
#include "utils/ports_dictionary.h"

#include <QStringListModel>

PortsDictionary& PortsDictionary::Instance()
{
  static PortsDictionary dictionary;
  return dictionary;
}

PortsDictionary::PortsDictionary() : _completer_dictionary(new QStringListModel())
{
}

PortsDictionary::~PortsDictionary()
{
  delete _completer_dictionary;
}

QAbstractItemModel* PortsDictionary::completerDictionary() const
{
  return _completer_dictionary;
}
