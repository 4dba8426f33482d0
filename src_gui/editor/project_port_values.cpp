/*
 * Keeps one set of port values per tree and merges the sets into a single completion list. A
 * change made by update reaches the port editors only when publish is called afterwards.
 */
#include "editor/project_port_values.h"

#include <QSet>
#include <QStringListModel>

#include <vantu2/validators.h>

#include "utils/ports_dictionary.h"

void ProjectPortValues::update(const TreeID& id, const vantu::TreeInstance* tree)
{
  if (tree == nullptr)
  {
    _values.erase(id);
    return;
  }
  std::set<QString>& values = _values[id];
  // Rebuilt from nothing, so values no longer used in the tree disappear.
  values.clear();
  for (const auto& node : tree->nodes)
  {
    if (!node)
    {
      continue;
    }
    for (const std::string& value : node->port_values)
    {
      if (!value.empty() && vantu::CheckPortValue(value))
      {
        values.insert(QString::fromStdString(value));
      }
    }
  }
}

QStringList ProjectPortValues::completionList() const
{
  // An upper bound, since trees can share values; it only sizes the containers.
  qsizetype total = 0;
  for (const auto& entry : _values)
  {
    total += static_cast<qsizetype>(entry.second.size());
  }
  QStringList list;
  list.reserve(total);
  QSet<QString> seen;
  seen.reserve(total);
  for (const auto& [id, values] : _values)
  {
    for (const QString& value : values)
    {
      QString shown = value;
      shown.remove('\n');
      // Compared after the line feeds are gone, so values that differ only in those become one
      // entry.
      if (!seen.contains(shown))
      {
        seen.insert(shown);
        list.append(std::move(shown));
      }
    }
  }
  return list;
}

void ProjectPortValues::publish() const
{
  if (auto* model = qobject_cast<QStringListModel*>(PortsDictionary::Instance().completerDictionary()))
  {
    model->setStringList(completionList());
  }
}
