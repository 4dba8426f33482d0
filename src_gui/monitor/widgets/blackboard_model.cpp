/*
 * Keeps a two-column item tree in step with successive blackboard replies. A reply is first parsed
 * into entries, and a failed parse returns before a row is touched. The entries are then walked
 * together with the ShownRow tree, which mirrors the items and remembers the text and slant last
 * written to each value cell. At each level vanished rows go first, then new ones are appended and
 * differing values rewritten. ShownRow holds plain pointers to items the model owns, so a row and
 * its ShownRow must be dropped together.
 */
#include "monitor/widgets/blackboard_model.h"

#include <QFont>

#include <algorithm>
#include <functional>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace
{
enum class Slant
{
  // For an empty text: a slant would not be visible, so the font is left alone and no change
  // notice is sent for it.
  Keep,
  Upright,
  Italic,
};
}  // namespace

BlackboardModel::BlackboardModel(QObject* parent) : QStandardItemModel(parent)
{
  setColumnCount(2);
  setHorizontalHeaderLabels({"Key", "value"});
  _root_item = createItem();
  appendRow(_root_item);
  _shown.key = _root_item;
}

BlackboardModel::~BlackboardModel() = default;

namespace
{
const std::string kNotShown = "not shown: ";

// Goes depth first and carries the path down, so a refused "b" inside "a" is listed as "a/b
// (reason)". The walk starts at the children of the root entry, whose own key is therefore not in
// the path.
void collectRefusals(const vantu::BlackboardEntry& entry, const QString& path, QStringList& refusals)
{
  for (const vantu::BlackboardEntry& child : entry.children)
  {
    const QString key = path.isEmpty() ? QString::fromStdString(child.key)
                                       : path + "/" + QString::fromStdString(child.key);
    if (!child.refusal.empty())
    {
      refusals << QString("%1 (%2)").arg(key, QString::fromStdString(child.refusal));
    }
    collectRefusals(child, key, refusals);
  }
}
}  // namespace

vantu::Expected<QStringList> BlackboardModel::setBlackboard(const vantu::Monitor::Blackboard& blackboards)
{
  const vantu::Expected<vantu::BlackboardEntry> entries = vantu::BlackboardParser::parse(blackboards);
  if (!entries)
  {
    return std::unexpected(entries.error());
  }
  updateFromEntry(_shown, *entries);
  QStringList refusals;
  collectRefusals(*entries, QString(), refusals);
  return refusals;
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

void BlackboardModel::updateFromEntry(ShownRow& parent, const vantu::BlackboardEntry& entry)
{
  QStandardItem* item = parent.key;
  // A container that became empty or a plain value loses the rows it had below it.
  if (entry.children.empty())
  {
    if (item->rowCount() > 0)
    {
      item->removeRows(0, item->rowCount());
    }
    parent.children.clear();
    return;
  }

  // Keys are distinct within one entry, so a count equal to the number of shown rows means that
  // none has vanished and the removal pass can be skipped. With a and b shown, a reply of a, b, c
  // keeps 2 of 2; a reply of a, c keeps 1 of 2, so b has to go.
  const std::size_t kept = std::size_t(std::ranges::count_if(
    entry.children, [&parent](const vantu::BlackboardEntry& child) { return parent.children.contains(child.key); }));
  if (kept < parent.children.size())
  {
    std::unordered_set<std::string_view> keys;
    for (const vantu::BlackboardEntry& child : entry.children)
    {
      keys.insert(child.key);
    }
    std::vector<int> gone;
    for (auto shown = parent.children.begin(); shown != parent.children.end();)
    {
      if (keys.contains(shown->first))
      {
        ++shown;
        continue;
      }
      // The row number is read before the erase destroys the ShownRow. No item is removed until
      // this loop ends, so the numbers collected all refer to the same layout.
      gone.push_back(shown->second->key->row());
      shown = parent.children.erase(shown);
    }
    // Highest row first: removing row 1 before row 3 would move the latter to 2, and the wrong row
    // would go.
    std::ranges::sort(gone, std::greater<>());
    for (const int row : gone)
    {
      item->removeRow(row);
    }
  }

  for (const vantu::BlackboardEntry& child : entry.children)
  {
    // An unseen key gets a null pointer here, which marks the row as one still to be created.
    std::unique_ptr<ShownRow>& shown = parent.children[child.key];
    if (!shown)
    {
      shown = std::make_unique<ShownRow>();
      shown->key = createBlackboardItem(QString::fromStdString(child.key), child.isRoot, false);
      shown->value = createBlackboardItem(QString(), child.isRoot, false);
      item->appendRow({shown->key, shown->value});
    }
    const bool typed = child.isTypedValue && !child.typeInfo.empty();
    const bool refused = !child.refusal.empty();
    const std::string refusal = refused ? kNotShown + child.refusal : std::string();
    // A refusal wins over a type name, and a type name over a plain value.
    const std::string& text = refused ? refusal : (typed ? child.typeInfo : child.value);
    const Slant slant = typed || refused ? Slant::Italic : (text.empty() ? Slant::Keep : Slant::Upright);
    // Only what differs is stored, so an unchanged reply sends no change notice.
    if (shown->text != text)
    {
      shown->text = text;
      shown->value->setText(QString::fromStdString(text));
      shown->value->setToolTip(shown->value->text());
    }
    if (slant != Slant::Keep && shown->italic != (slant == Slant::Italic))
    {
      shown->italic = slant == Slant::Italic;
      QFont font = shown->value->font();
      font.setItalic(shown->italic);
      shown->value->setFont(font);
    }
    updateFromEntry(*shown, child);
  }
}
