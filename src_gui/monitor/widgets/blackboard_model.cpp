#include "monitor/widgets/blackboard_model.h"

#include <QFont>
#include <QHash>

#include <algorithm>
#include <vector>

namespace
{
// Set on value cells while they show a type name in italics; cheaper to read than the font.
constexpr int kShowsTypeRole = Qt::UserRole + 1;

enum class Slant
{
  Keep,
  Upright,
  Italic,
};

// Stores only what differs, so an unchanged reply sends no change notice. The tool tip of a
// value cell always equals its text.
void showValue(QStandardItem* item, const QString& text, Slant slant)
{
  if (item->text() != text)
  {
    item->setText(text);
    item->setToolTip(text);
  }
  if (slant == Slant::Keep)
  {
    return;
  }
  const bool italic = slant == Slant::Italic;
  if (item->data(kShowsTypeRole).toBool() != italic)
  {
    QFont font = item->font();
    font.setItalic(italic);
    item->setFont(font);
    item->setData(italic, kShowsTypeRole);
  }
}

// The first row of each key text under `parent`.
QHash<QString, int> rowsByKey(const QStandardItem* parent)
{
  QHash<QString, int> rows;
  rows.reserve(parent->rowCount());
  for (int row = parent->rowCount() - 1; row >= 0; --row)
  {
    rows.insert(parent->child(row, 0)->text(), row);
  }
  return rows;
}
}  // namespace

BlackboardModel::BlackboardModel(QObject* parent) : QStandardItemModel(parent)
{
  setColumnCount(2);
  setHorizontalHeaderLabels({"Key", "value"});
  _root_item = createItem();
  appendRow(_root_item);
}

BlackboardModel::~BlackboardModel() = default;

vantu::Valid BlackboardModel::setBlackboard(const vantu::Monitor::Blackboard& blackboards)
{
  const vantu::Expected<vantu::BlackboardEntry> entries = vantu::BlackboardParser::parse(blackboards);
  if (!entries)
  {
    return std::unexpected(entries.error());
  }
  updateFromEntry(_root_item, *entries);
  return {};
}

QStandardItem* BlackboardModel::createItem()
{
  auto* item = new QStandardItem;
  item->setFlags(item->flags() & ~(Qt::ItemIsDragEnabled | Qt::ItemIsEditable));
  return item;
}

QStandardItem* BlackboardModel::createBlackboardItem(const QString& text, bool isRoot, bool isTypeInfo)
{
  QStandardItem* item = createItem();
  item->setText(text);
  item->setToolTip(text);
  QFont font;
  font.setPointSize(10);
  font.setWeight(isRoot ? QFont::Bold : QFont::Normal);
  font.setItalic(isTypeInfo);
  item->setFont(font);
  return item;
}

void BlackboardModel::updateFromEntry(QStandardItem* parent, const vantu::BlackboardEntry& entry)
{
  if (entry.children.empty())
  {
    if (parent->rowCount() > 0)
    {
      parent->removeRows(0, parent->rowCount());
    }
    return;
  }

  // Rows by key: a reply can hold thousands of keys on one level.
  QHash<QString, int> rowOfKey = rowsByKey(parent);
  std::vector<QString> keys;
  keys.reserve(entry.children.size());
  std::vector<bool> kept(std::size_t(parent->rowCount()), false);
  for (const vantu::BlackboardEntry& child : entry.children)
  {
    keys.push_back(QString::fromStdString(child.key));
    if (const auto found = rowOfKey.constFind(keys.back()); found != rowOfKey.cend())
    {
      kept[std::size_t(*found)] = true;
    }
  }
  if (std::find(kept.begin(), kept.end(), false) != kept.end())
  {
    for (int row = parent->rowCount() - 1; row >= 0; --row)
    {
      if (!kept[std::size_t(row)])
      {
        parent->removeRow(row);
      }
    }
    rowOfKey = rowsByKey(parent);
  }

  for (std::size_t i = 0; i < entry.children.size(); ++i)
  {
    const vantu::BlackboardEntry& child = entry.children[i];
    int row = rowOfKey.value(keys[i], -1);
    if (row < 0)
    {
      row = parent->rowCount();
      parent->appendRow({createBlackboardItem(keys[i], child.isRoot, false),
                         createBlackboardItem(QString(), child.isRoot, false)});
      rowOfKey.insert(keys[i], row);
    }
    QStandardItem* value = parent->child(row, 1);
    if (child.isTypedValue && !child.typeInfo.empty())
    {
      showValue(value, QString::fromStdString(child.typeInfo), Slant::Italic);
    }
    else if (!child.value.empty())
    {
      showValue(value, QString::fromStdString(child.value), Slant::Upright);
    }
    else
    {
      showValue(value, QString(), Slant::Keep);
    }
    updateFromEntry(parent->child(row, 0), child);
  }
}
