#pragma once

class QAbstractItemModel;
class QStringListModel;

// The one list of port values that every port editor offers for completion. The model object
// never changes, so completers that use it see every later replacement of its list.
class PortsDictionary
{
public:
  static PortsDictionary& Instance();

  QAbstractItemModel* completerDictionary() const;

  PortsDictionary(const PortsDictionary&) = delete;
  PortsDictionary& operator=(const PortsDictionary&) = delete;

private:
  PortsDictionary();
  ~PortsDictionary();

  QStringListModel* _completer_dictionary;
};
