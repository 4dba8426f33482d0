// The sources of the server's UI events: widgets added to a parent, widgets destroyed, focus
// moves and watched properties. Installed only while broadcasting is on and someone listens.
#include <marionex/server.h>

#include <marionex/element_finder.h>
#include <marionex/event_types.h>
#include <marionex/variant_json.h>

#include "top_level_widgets.h"

#include <QApplication>
#include <QChildEvent>
#include <QSet>

namespace marionex
{

namespace
{

// Milliseconds between two looks at the watched properties. A value that changes and changes back
// between them goes unnoticed.
constexpr int kPropertyPollMs = 100;

QJsonValue variantToJsonValue(const QVariant& value)
{
  return scalarToJson(value).value_or(QJsonValue::fromVariant(value));
}

QString classNameOf(const QObject* object)
{
  return QString::fromLatin1(object->metaObject()->className());
}

// Null when there is no application object or it is not a QApplication; tracking is then never
// switched on.
QApplication* application()
{
  return qobject_cast<QApplication*>(QCoreApplication::instance());
}

}  // namespace

// Brings the installed sources in line with what is wanted now. It has to run after every change
// to the subscriptions or the broadcasting switch, and may be called at any time: the filter and
// handlers change only when the wanted state differs from the active one. The destructor relies on
// this, switching broadcasting off first so that this call removes everything.
void Server::updateUiEventTrackingState()
{
  const bool wanted = wantsEvent(events::WidgetCreated) || wantsEvent(events::WidgetDestroyed) ||
                      wantsEvent(events::FocusChanged) || wantsEvent(events::PropertyChanged);
  QApplication* app = application();
  if (wanted && !uiEventTrackingActive_ && app)
  {
    uiEventTrackingActive_ = true;
    // A filter on the application sees the events of every object in its thread, so a child added
    // to any parent is noticed without a filter on each widget.
    app->installEventFilter(this);
    focusChangedConnection_ = connect(app, &QApplication::focusChanged, this, &Server::onFocusChanged);
    // Widgets that exist already had their ChildAdded before the filter was installed, so they are
    // walked once here; later ones arrive through eventFilter().
    for (QWidget* top : topLevelWindows())
    {
      registerWidgetLifecycle(top);
      for (QWidget* child : descendantWidgets(top))
      {
        registerWidgetLifecycle(child);
      }
    }
  }
  else if (!wanted && uiEventTrackingActive_)
  {
    uiEventTrackingActive_ = false;
    if (app)
    {
      app->removeEventFilter(this);
    }
    if (focusChangedConnection_)
    {
      disconnect(focusChangedConnection_);
      focusChangedConnection_ = {};
    }
    // Clearing the table alone would leave the handlers connected, and the next activation would
    // connect each widget a second time and report its destruction twice.
    for (const QMetaObject::Connection& handler : std::as_const(lifecycleTrackedWidgets_))
    {
      disconnect(handler);
    }
    lifecycleTrackedWidgets_.clear();
  }

  // Done on each call, not just when tracking starts or ends: a second property subscription
  // changes no state above but still needs its watch.
  if (wantsEvent(events::PropertyChanged))
  {
    refreshPropertyWatches();
    if (!propertyPollTimer_.isActive())
    {
      propertyPollTimer_.setInterval(kPropertyPollMs);
      // The connection outlives stop(), so without UniqueConnection each restart of the timer
      // would add another call per tick.
      connect(&propertyPollTimer_, &QTimer::timeout, this, &Server::onPropertyPollTimeout, Qt::UniqueConnection);
      propertyPollTimer_.start();
    }
  }
  else
  {
    propertyPollTimer_.stop();
    propertyWatches_.clear();
  }
}

// Rebuilds the list from the current filters. Each new watch has no widget and no baseline yet, so
// the first poll after a rebuild records values and reports nothing.
void Server::refreshPropertyWatches()
{
  QList<PropertyWatch> watches;
  QSet<QString> seen;
  for (const QJsonObject& filter : broadcaster_->filtersForEvent(QString::fromLatin1(events::PropertyChanged)))
  {
    const QString target = filter.value(QLatin1String("target")).toString();
    const QString property = filter.value(QLatin1String("property")).toString();
    // Two clients watching the same target and property share one watch, so a change is emitted
    // once and the broadcaster picks the recipients. The separator keeps pairs such as "ab" with
    // "c" and "a" with "bc" apart.
    const QString key = target + QLatin1Char('|') + property;
    if (target.isEmpty() || property.isEmpty() || seen.contains(key))
    {
      continue;
    }
    seen.insert(key);
    watches.append(PropertyWatch{target, property, {}, {}, false});
  }
  propertyWatches_ = std::move(watches);
}

// Repeated calls for a widget are harmless, as the table is checked first. The path and names
// reported on destruction are those held at registration, even if the widget was moved or renamed
// since.
void Server::registerWidgetLifecycle(QObject* object)
{
  if (!object || !object->isWidgetType() || lifecycleTrackedWidgets_.contains(object))
  {
    return;
  }
  // Taken now: once destroyed is emitted the widget can no longer be asked.
  const QString path = ElementFinder().pathFor(static_cast<QWidget*>(object));
  const QString objectName = object->objectName();
  const QString className = classNameOf(object);
  lifecycleTrackedWidgets_.insert(
      object, connect(object, &QObject::destroyed, this, [this, object, path, objectName, className] {
        // The pointer serves only as a key here and is not dereferenced. Removing it lets a new
        // widget that gets the same address be registered in turn.
        lifecycleTrackedWidgets_.remove(object);
        if (wantsEvent(events::WidgetDestroyed))
        {
          broadcaster_->emitEvent(QString::fromLatin1(events::WidgetDestroyed),
                                  QJsonObject{
                                      {QLatin1String("path"), path},
                                      {QLatin1String("objectName"), objectName},
                                      {QLatin1String("class"), className},
                                  });
        }
      }));
}

// Observes only: it returns false on every path, so the event goes on to its receiver.
bool Server::eventFilter(QObject* watched, QEvent* event)
{
  if (!uiEventTrackingActive_ || event->type() != QEvent::ChildAdded)
  {
    return false;
  }
  // Qt may send ChildAdded while the child is still being constructed, so nothing beyond a plain
  // QWidget can be assumed of it.
  QObject* child = static_cast<QChildEvent*>(event)->child();
  if (!child || !child->isWidgetType())
  {
    return false;
  }
  // Registered even if nobody wants destruction events at present: a later subscriber finds
  // tracking already active, and the existing widgets are not walked again.
  registerWidgetLifecycle(child);
  if (wantsEvent(events::WidgetCreated))
  {
    const ElementFinder finder;
    auto* widget = static_cast<QWidget*>(child);
    QJsonObject data{
        {QLatin1String("path"), finder.pathFor(widget)},
        {QLatin1String("objectName"), widget->objectName()},
        {QLatin1String("class"), classNameOf(widget)},
    };
    if (watched->isWidgetType())
    {
      data.insert(QLatin1String("parentPath"), finder.pathFor(static_cast<QWidget*>(watched)));
    }
    broadcaster_->emitEvent(QString::fromLatin1(events::WidgetCreated), data);
  }
  return false;
}

// Either side is null when focus comes from or goes to no widget of the application; its path and
// name are then sent as empty strings.
void Server::onFocusChanged(QWidget* oldWidget, QWidget* newWidget)
{
  if (!wantsEvent(events::FocusChanged))
  {
    return;
  }
  const ElementFinder finder;
  const auto pathOf = [&finder](QWidget* widget) { return widget ? finder.pathFor(widget) : QString(); };
  const auto nameOf = [](QWidget* widget) { return widget ? widget->objectName() : QString(); };
  broadcaster_->emitEvent(QString::fromLatin1(events::FocusChanged),
                          QJsonObject{
                              {QLatin1String("oldPath"), pathOf(oldWidget)},
                              {QLatin1String("newPath"), pathOf(newWidget)},
                              {QLatin1String("oldObjectName"), nameOf(oldWidget)},
                              {QLatin1String("newObjectName"), nameOf(newWidget)},
                          });
}

void Server::onPropertyPollTimeout()
{
  if (!wantsEvent(events::PropertyChanged))
  {
    return;
  }
  for (PropertyWatch& watch : propertyWatches_)
  {
    // The selector is resolved anew on each poll, because the widget may appear, vanish or be
    // replaced. A different widget needs a new baseline, or its value would be compared with its
    // predecessor's.
    QWidget* found = ElementFinder().find(watch.selector).widget;
    if (found != watch.widget)
    {
      watch.widget = found;
      watch.initialized = false;
    }
    if (!watch.widget)
    {
      continue;
    }
    const QVariant value = watch.widget->property(watch.property.toUtf8().constData());
    if (!value.isValid())
    {
      continue;
    }
    // The first valid value is only remembered. With "a" seen on this poll and "b" on the next,
    // the next one emits old "a" and new "b".
    if (!watch.initialized)
    {
      watch.lastValue = value;
      watch.initialized = true;
      continue;
    }
    if (value == watch.lastValue)
    {
      continue;
    }
    const QJsonObject data{
        {QLatin1String("path"), ElementFinder().pathFor(watch.widget)},
        {QLatin1String("objectName"), watch.widget->objectName()},
        {QLatin1String("class"), classNameOf(watch.widget)},
        {QLatin1String("property"), watch.property},
        {QLatin1String("old"), variantToJsonValue(watch.lastValue)},
        {QLatin1String("new"), variantToJsonValue(value)},
    };
    watch.lastValue = value;
    broadcaster_->emitEvent(QString::fromLatin1(events::PropertyChanged), data);
  }
}

}  // namespace marionex
