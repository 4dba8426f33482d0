/*
 * Resolves selector strings to live widgets and builds the paths that name them. The prefix of a
 * selector picks the search: object name, class, text, accessible name, a dialog button's role
 * after a bare "@", or otherwise a path split at slashes. Single lookups go through a cache keyed
 * by the selector, whose entries are checked again before use; collecting several class or text
 * matches bypasses it. Paths are written by pathFor and read by byPath, so both must match and
 * count siblings in the same way.
 */
#include <marionex/element_finder.h>

#include "top_level_widgets.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

#include <array>
#include <functional>
#include <optional>

namespace marionex
{

namespace
{

// These prefixes all start with "@", as role selectors do, so code that tells selectors apart must
// test them before the bare "@".
const QString kNamePrefix = QStringLiteral("@name:");
const QString kClassPrefix = QStringLiteral("@class:");
const QString kTextPrefix = QStringLiteral("@text:");
const QString kAccessiblePrefix = QStringLiteral("@accessible:");

using WidgetTest = std::function<bool(QWidget*)>;

// This is the exact runtime class, including any namespace. A subclass that declares Q_OBJECT
// reports its own name and does not answer to that of its base.
QString classNameOf(const QWidget* widget)
{
  return QString::fromLatin1(widget->metaObject()->className());
}

// The children of `parent` and, after them, the widgets embedded in the scene it shows: those
// belong to the view, not to windows of their own. Non-widget children stay in, as findChild
// looks below them too.
QObjectList heldObjects(const QObject* parent)
{
  QObjectList objects = parent->children();
  if (const auto* widget = qobject_cast<const QWidget*>(parent))
  {
    for (QWidget* embedded : embeddedWidgets(widget))
    {
      objects.append(embedded);
    }
  }
  return objects;
}

// The order QObject::findChild tries: all direct children first, then each child's subtree in turn.
QWidget* firstInChildSearchOrder(const QObject* parent, const WidgetTest& test, bool recursive)
{
  const QObjectList held = heldObjects(parent);
  for (QObject* child : held)
  {
    auto* widget = qobject_cast<QWidget*>(child);
    if (widget && test(widget))
    {
      return widget;
    }
  }
  if (recursive)
  {
    for (QObject* child : held)
    {
      if (QWidget* found = firstInChildSearchOrder(child, test, true))
      {
        return found;
      }
    }
  }
  return nullptr;
}

// The text a text selector compares: button text, label text or group-box title.
std::optional<QString> selectableText(const QWidget* widget)
{
  if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
  {
    // The text is the raw property, so a mnemonic's ampersand counts: a button set to "&Save" is
    // matched by "@text:&Save", not by "@text:Save".
    return button->text();
  }
  if (const auto* label = qobject_cast<const QLabel*>(widget))
  {
    return label->text();
  }
  if (const auto* box = qobject_cast<const QGroupBox*>(widget))
  {
    return box->title();
  }
  // No value differs from an empty text: compared directly with a wanted string, even an empty
  // one, it is unequal, so byText passes over widgets of other kinds.
  return std::nullopt;
}

std::optional<QString> accessibleName(QWidget* widget)
{
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
  if (!accessible)
  {
    return std::nullopt;
  }
  return accessible->text(QAccessible::Name);
}

// Ties a selector word to the standard button looked for first and to the role accepted when the
// box lacks that button.
struct DialogRole
{
  const char* word;
  QDialogButtonBox::StandardButton standardButton;
  QDialogButtonBox::ButtonRole buttonRole;
};

// The words are lower case because resolveSelector lowers the role before the lookup. Two words
// may share a row's meaning, as "ok" and "accept" do.
constexpr std::array<DialogRole, 12> kDialogRoles{{
    {"ok", QDialogButtonBox::Ok, QDialogButtonBox::AcceptRole},
    {"accept", QDialogButtonBox::Ok, QDialogButtonBox::AcceptRole},
    {"cancel", QDialogButtonBox::Cancel, QDialogButtonBox::RejectRole},
    {"reject", QDialogButtonBox::Cancel, QDialogButtonBox::RejectRole},
    {"yes", QDialogButtonBox::Yes, QDialogButtonBox::AcceptRole},
    {"no", QDialogButtonBox::No, QDialogButtonBox::RejectRole},
    {"save", QDialogButtonBox::Save, QDialogButtonBox::AcceptRole},
    {"discard", QDialogButtonBox::Discard, QDialogButtonBox::DestructiveRole},
    {"close", QDialogButtonBox::Close, QDialogButtonBox::RejectRole},
    {"apply", QDialogButtonBox::Apply, QDialogButtonBox::ApplyRole},
    {"help", QDialogButtonBox::Help, QDialogButtonBox::HelpRole},
    {"reset", QDialogButtonBox::Reset, QDialogButtonBox::ResetRole},
}};

const DialogRole* dialogRole(const QString& word)
{
  for (const DialogRole& role : kDialogRoles)
  {
    if (word == QLatin1String(role.word))
    {
      return &role;
    }
  }
  return nullptr;
}

}  // namespace

ElementFinder::FindResult ElementFinder::find(const QString& selector)
{
  const auto cached = cache_.constFind(selector);
  if (cached != cache_.constEnd())
  {
    // The pointer is tested first because stillMatches dereferences it, and it reads as null once
    // the widget has been destroyed.
    if (cached->widget && stillMatches(selector, *cached))
    {
      return {cached->widget.data(), selector, {}};
    }
    // A stale entry is removed before the new search, so if that search fails nothing is left
    // under this selector.
    cache_.erase(cached);
  }

  QString error;
  QWidget* widget = resolveSelector(selector, error);
  if (!widget)
  {
    return {nullptr, {}, error};
  }
  const QString path = pathFor(widget);
  // The visibility stored here is what stillMatches compares with. A widget found while hidden
  // stays a valid hit, whereas one found visible is dropped once it hides.
  cache_.insert(selector, CacheEntry{widget, path, widget->isVisible()});
  return {widget, path, {}};
}

QList<ElementFinder::FindResult> ElementFinder::findAll(const QString& selector,
                                                        const FindOptions& options)
{
  WidgetTest matches;
  // Only class and text selectors can give several results. All other forms go through find and
  // its cache, and yield one widget or none.
  if (selector.startsWith(kClassPrefix))
  {
    const QString className = selector.mid(kClassPrefix.size());
    matches = [className](QWidget* widget) { return classNameOf(widget) == className; };
  }
  else if (selector.startsWith(kTextPrefix))
  {
    const QString text = selector.mid(kTextPrefix.size());
    matches = [text](QWidget* widget) { return selectableText(widget).value_or(QString()) == text; };
  }
  else
  {
    FindResult single = find(selector);
    return single.widget ? QList<FindResult>{single} : QList<FindResult>{};
  }

  QList<FindResult> results;
  for (QWidget* top : topLevelWidgets())
  {
    QList<QWidget*> candidates{top};
    candidates.append(descendantWidgets(top));
    for (QWidget* widget : candidates)
    {
      if (!matches(widget) || (options.visibleOnly && !widget->isVisible()))
      {
        continue;
      }
      results.append({widget, pathFor(widget), {}});
      // The limit covers all windows together, so reaching it ends the whole search and not just
      // that of the current window.
      if (results.size() >= options.maxResults)
      {
        return results;
      }
    }
  }
  return results;
}

// Walks from the widget up to its window, putting each segment in front. With three unnamed
// QPushButtons in a window named "form", the second gives "form/QPushButton[1]": the index is
// counted from 0, and count ends at 3. A lone button gets no index. The window itself has no
// holder and so never gets one.
QString ElementFinder::pathFor(QWidget* widget) const
{
  QStringList segments;
  for (QWidget* current = widget; current; current = holderOf(current))
  {
    QString segment = current->objectName();
    if (segment.isEmpty())
    {
      segment = classNameOf(current);
    }
    // Siblings that share the segment, named alike or not, are told apart by their index, which
    // findChild counts the same way.
    if (const QWidget* parent = holderOf(current))
    {
      int count = 0;
      int position = 0;
      for (QWidget* sibling : heldWidgets(parent))
      {
        // A sibling counts if either its name or its class equals the segment, the same test
        // findChild applies. If the two differed, an index written here would lead to another
        // widget.
        if (sibling->objectName() != segment && classNameOf(sibling) != segment)
        {
          continue;
        }
        if (sibling == current)
        {
          position = count;
        }
        ++count;
      }
      if (count >= 2)
      {
        segment = QStringLiteral("%1[%2]").arg(segment).arg(position);
      }
    }
    segments.prepend(segment);
  }
  return segments.join(QLatin1Char('/'));
}

void ElementFinder::invalidateCache()
{
  cache_.clear();
}

// A cached widget is handed out again only while it still answers to its selector; otherwise a
// renamed, hidden or moved widget would keep being returned in place of the one now meant.
bool ElementFinder::stillMatches(const QString& selector, const CacheEntry& entry) const
{
  QWidget* widget = entry.widget.data();
  if (entry.wasVisible && !widget->isVisible())
  {
    return false;
  }
  if (selector.startsWith(kNamePrefix))
  {
    return widget->objectName() == selector.mid(kNamePrefix.size());
  }
  if (selector.startsWith(kClassPrefix))
  {
    return classNameOf(widget) == selector.mid(kClassPrefix.size());
  }
  if (selector.startsWith(kTextPrefix))
  {
    return selectableText(widget) == selector.mid(kTextPrefix.size());
  }
  if (selector.startsWith(kAccessiblePrefix))
  {
    return accessibleName(widget) == selector.mid(kAccessiblePrefix.size());
  }
  if (selector.startsWith(QLatin1Char('@')))
  {
    // Still below the active window (a button box may sit in a child dialog of it).
    const QWidget* active = QApplication::activeWindow();
    // The walk follows QObject parents, so it passes through child dialogs up to the active
    // window. Without an active window the loop does not run and the entry is stale.
    for (const QObject* object = widget; active && object; object = object->parent())
    {
      if (object == active)
      {
        return true;
      }
    }
    return false;
  }
  // Comparing whole paths also catches changes around the widget: a renamed ancestor, or a new
  // sibling that shifts its index, forces a fresh search.
  return pathFor(widget) == entry.canonicalPath;
}

// Each branch fills in its error before the outcome is known, and a success clears it at the end.
// The order of the branches matters, since the bare "@" test would also catch the longer prefixes.
QWidget* ElementFinder::resolveSelector(const QString& selector, QString& error) const
{
  QWidget* widget = nullptr;
  if (selector.isEmpty())
  {
    error = QStringLiteral("Empty selector");
  }
  else if (selector.startsWith(kNamePrefix))
  {
    const QString name = selector.mid(kNamePrefix.size());
    widget = byName(name);
    error = QStringLiteral("No widget with objectName '%1'").arg(name);
  }
  else if (selector.startsWith(kClassPrefix))
  {
    const QString className = selector.mid(kClassPrefix.size());
    widget = byClass(className);
    error = QStringLiteral("No widget with class '%1'").arg(className);
  }
  else if (selector.startsWith(kTextPrefix))
  {
    const QString text = selector.mid(kTextPrefix.size());
    widget = byText(text);
    error = QStringLiteral("No widget with text '%1'").arg(text);
  }
  else if (selector.startsWith(kAccessiblePrefix))
  {
    const QString name = selector.mid(kAccessiblePrefix.size());
    widget = byAccessible(name);
    error = QStringLiteral("No widget with accessible name '%1'").arg(name);
  }
  else if (selector.startsWith(QLatin1Char('@')))
  {
    // Case is ignored for roles only, so "@OK" and "@ok" mean the same button. An unknown prefix
    // such as "@foo:x" also lands here and fails as an unknown role.
    const QString role = selector.mid(1).toLower();
    widget = byDialogRole(role);
    error = QStringLiteral("No dialog button with role '%1' found in active window").arg(role);
  }
  else
  {
    widget = byPath(selector);
    error = QStringLiteral("No widget matching path '%1'").arg(selector);
  }
  if (widget)
  {
    error.clear();
  }
  return widget;
}

QWidget* ElementFinder::byName(const QString& name) const
{
  const WidgetTest named = [&name](QWidget* widget) { return widget->objectName() == name; };
  for (QWidget* top : topLevelWidgets())
  {
    if (named(top))
    {
      return top;
    }
    // A window's whole subtree is searched before the next window is tried, so a deep match in an
    // earlier window wins over a shallow one in a later window.
    if (QWidget* found = firstInChildSearchOrder(top, named, true))
    {
      return found;
    }
  }
  return nullptr;
}

QWidget* ElementFinder::byClass(const QString& className) const
{
  for (QWidget* top : topLevelWidgets())
  {
    if (classNameOf(top) == className)
    {
      return top;
    }
    for (QWidget* widget : descendantWidgets(top))
    {
      if (classNameOf(widget) == className)
      {
        return widget;
      }
    }
  }
  return nullptr;
}

QWidget* ElementFinder::byText(const QString& text) const
{
  for (QWidget* top : topLevelWidgets())
  {
    QList<QWidget*> candidates{top};
    candidates.append(descendantWidgets(top));
    for (QWidget* widget : candidates)
    {
      if (selectableText(widget) == text)
      {
        return widget;
      }
    }
  }
  return nullptr;
}

QWidget* ElementFinder::byAccessible(const QString& name) const
{
  for (QWidget* top : topLevelWidgets())
  {
    QList<QWidget*> candidates{top};
    candidates.append(descendantWidgets(top));
    for (QWidget* widget : candidates)
    {
      // A widget without an accessible interface has no value here and so cannot match, not even
      // an empty name.
      if (accessibleName(widget) == name)
      {
        return widget;
      }
    }
  }
  return nullptr;
}

QWidget* ElementFinder::byDialogRole(const QString& role) const
{
  QWidget* window = QApplication::activeWindow();
  if (!window)
  {
    return nullptr;
  }
  const WidgetTest isButtonBox = [](QWidget* widget) {
    return qobject_cast<QDialogButtonBox*>(widget) != nullptr;
  };
  // The cast is sound because the test lets only a QDialogButtonBox through, and a null result
  // stays null. Only the first box found is consulted.
  auto* box = static_cast<QDialogButtonBox*>(firstInChildSearchOrder(window, isButtonBox, true));
  const DialogRole* wanted = dialogRole(role);
  if (!box || !wanted)
  {
    return nullptr;
  }
  if (QPushButton* standard = box->button(wanted->standardButton))
  {
    return standard;
  }
  // This finds custom buttons: in a box without a standard Ok, a "Send" button added with
  // AcceptRole answers to "@ok".
  for (QAbstractButton* button : box->buttons())
  {
    if (box->buttonRole(button) == wanted->buttonRole)
    {
      return button;
    }
  }
  return nullptr;
}

QWidget* ElementFinder::byPath(const QString& path) const
{
  // Empty parts are dropped, so "/form//ok/" reads like "form/ok", and a path of slashes alone
  // names nothing.
  const QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  if (segments.isEmpty())
  {
    return nullptr;
  }

  QWidget* current = nullptr;
  // The first window that fits the first segment is final. If the rest of the path fails in it,
  // another window of the same name is not tried.
  for (QWidget* top : topLevelWidgets())
  {
    if (top->objectName() == segments.first() || classNameOf(top) == segments.first())
    {
      current = top;
      break;
    }
  }

  for (qsizetype i = 1; current && i < segments.size(); ++i)
  {
    // A direct child is preferred, but any deeper descendant will do, so a path may leave out
    // levels in between. Each step keeps its first match without going back, and a null ends the
    // loop and becomes the result.
    QWidget* next = findChild(current, segments[i], false);
    current = next ? next : findChild(current, segments[i], true);
  }
  return current;
}

QWidget* ElementFinder::findChild(QWidget* parent, const QString& segment, bool recursive) const
{
  // Splits "QPushButton[1]" into the name "QPushButton" and the index 1. The first group is
  // greedy, so only the last bracket pair is read as an index: "a[1][2]" gives "a[1]" and 2.
  static const QRegularExpression indexed(QStringLiteral("^(.+)\\[(\\d+)\\]$"));
  const QList<QWidget*> candidates = recursive ? descendantWidgets(parent) : heldWidgets(parent);

  if (const QRegularExpressionMatch match = indexed.match(segment); match.hasMatch())
  {
    const QString name = match.captured(1);
    const int index = match.captured(2).toInt();  // out of range of int reads as 0
    int counter = 0;
    for (QWidget* widget : candidates)
    {
      // Must stay the same test as in pathFor. In a recursive search the index counts matches
      // among all descendants, not just siblings.
      if (widget->objectName() == name || classNameOf(widget) == name)
      {
        if (counter == index)
        {
          return widget;
        }
        ++counter;
      }
    }
    return nullptr;
  }

  if (segment == QLatin1String("*"))
  {
    // The wildcard takes the first candidate whatever its name or class.
    return candidates.isEmpty() ? nullptr : candidates.first();
  }

  const WidgetTest named = [&segment](QWidget* widget) { return widget->objectName() == segment; };
  // Names win over classes at every depth searched: a nested widget named like the segment is
  // returned before a direct child whose class matches.
  if (QWidget* found = firstInChildSearchOrder(parent, named, recursive))
  {
    return found;
  }
  for (QWidget* widget : candidates)
  {
    if (classNameOf(widget) == segment)
    {
      return widget;
    }
  }
  return nullptr;
}

QList<QWidget*> ElementFinder::topLevelWidgets() const
{
  // The searches take the first match, so the order of this list decides which window wins when
  // several contain one.
  return topLevelWindows();
}

}  // namespace marionex
