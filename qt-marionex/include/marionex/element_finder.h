#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace marionex
{

// Turns a selector text into a live widget of the running program and names widgets back by their
// canonical slash path. Reads the widget hierarchy at the moment of the call; keeps only a cache.
class ElementFinder
{
public:
  struct FindResult
  {
    QWidget* widget = nullptr;
    QString resolvedPath;
    QString error;
  };

  struct FindOptions
  {
    FindOptions() = default;

    bool recursive = true;
    int maxResults = 100;
    bool visibleOnly = false;
  };

  ElementFinder() = default;

  FindResult find(const QString& selector);
  QList<FindResult> findAll(const QString& selector, const FindOptions& options);
  QString pathFor(QWidget* widget) const;
  void invalidateCache();

private:
  // What a cached widget must still satisfy to be handed out again without a fresh look-up.
  struct CacheEntry
  {
    QPointer<QWidget> widget;
    QString canonicalPath;
    bool wasVisible = false;
  };

  bool stillMatches(const QString& selector, const CacheEntry& entry) const;

  QWidget* resolveSelector(const QString& selector, QString& error) const;
  QWidget* byName(const QString& name) const;
  QWidget* byClass(const QString& className) const;
  QWidget* byText(const QString& text) const;
  QWidget* byAccessible(const QString& name) const;
  QWidget* byDialogRole(const QString& role) const;
  QWidget* byPath(const QString& path) const;
  QWidget* findChild(QWidget* parent, const QString& segment, bool recursive) const;
  QList<QWidget*> topLevelWidgets() const;

  QHash<QString, CacheEntry> cache_;
};

}  // namespace marionex
