/*
 * Answers the read-only look-up commands over the widget tree with JSON. Registration hands the
 * executor lambdas that forward to the helpers here, and these resolve widgets through the
 * executor and leave the inspection to its introspector or to the form field collector. Two
 * policies exist for a widget that cannot be found: the tree and form field commands fall back to
 * a default, while the commands built on withTarget answer an error. The tree alone is produced as
 * text through a JsonWriter; the other commands build a QJsonObject.
 */
#include "commands/introspection_commands.h"

#include "commands/form_fields.h"
#include "top_level_widgets.h"

#include <marionex/command_executor.h>
#include <marionex/error_codes.h>
#include <marionex/introspector.h>
#include <marionex/json_writer.h>
#include <marionex/response.h>

#include <QApplication>
#include <QJsonArray>
#include <QWidget>

namespace marionex
{
namespace
{

// A window entry but its tree.
QJsonObject windowMembers(QWidget* window)
{
  // The class name comes from the meta-object, so a window class declared without Q_OBJECT reports
  // its nearest base class that has it.
  return QJsonObject{
      {QLatin1String("objectName"), window->objectName()},
      {QLatin1String("windowTitle"), window->windowTitle()},
      {QLatin1String("className"), QString::fromLatin1(window->metaObject()->className())},
      {QLatin1String("isModal"), window->isModal()},
      {QLatin1String("isActiveWindow"), window->isActiveWindow()},
  };
}

// The "root" parameter as a widget; a missing or unresolvable root is no error.
QWidget* optionalRoot(CommandExecutor& executor, const QJsonObject& params)
{
  // The null returned here and the null of a failed look-up mean the same to callers: use your own
  // default.
  if (!params.contains(QLatin1String("root")))
  {
    return nullptr;
  }
  // The resolver reads its input from "target", so the root value is wrapped under that key. Its
  // error text is dropped because callers treat failure as "no root".
  QString ignored;
  return executor.resolveTarget(QJsonObject{{QLatin1String("target"), params.value(QLatin1String("root"))}}, ignored);
}

// Returns finished JSON text rather than an object, which is why it is registered with
// registerTextCommand. "all_windows" takes precedence over "root", which is then not read at all.
QString getTree(CommandExecutor& executor, const QJsonObject& params)
{
  UIIntrospector::TreeOptions options;
  // Each option passes its current value as the fallback, so a missing or wrongly typed parameter
  // keeps the default of TreeOptions. A depth given as the string "3" is ignored, for instance.
  options.maxDepth = params.value(QLatin1String("depth")).toInt(options.maxDepth);
  options.includeInvisible = params.value(QLatin1String("include_invisible")).toBool(options.includeInvisible);
  options.includeGeometry = params.value(QLatin1String("include_geometry")).toBool(options.includeGeometry);
  options.includeProperties = params.value(QLatin1String("include_properties")).toBool(options.includeProperties);
  const UIIntrospector& introspector = executor.introspector();
  JsonWriter out(Response::kEnvelopeRoom);

  if (params.value(QLatin1String("all_windows")).toBool(false))
  {
    // The windows are filtered before anything is written, so that "count" and the entries come
    // from the same list. With three windows of which one is hidden, count is 2 unless
    // "include_invisible" is set.
    QWidgetList shown;
    for (QWidget* window : topLevelWindows())
    {
      if (window->isVisible() || options.includeInvisible)
      {
        shown.append(window);
      }
    }
    // The nested callbacks write each tree straight into the shared writer, so no tree is built as
    // a QJsonObject first. They capture locals by reference and rely on being run before this
    // block ends.
    const JsonWriter::LateMember windows[] = {{QLatin1StringView("windows"), [&](JsonWriter& list) {
                                                 list.beginArray();
                                                 for (QWidget* window : shown)
                                                 {
                                                   const JsonWriter::LateMember tree[] = {
                                                       {QLatin1StringView("tree"), [&](JsonWriter& into) {
                                                          introspector.writeTree(into, window, options);
                                                          return true;
                                                        }}};
                                                   list.object(windowMembers(window), tree);
                                                 }
                                                 list.endArray();
                                                 return true;
                                               }}};
    out.object(QJsonObject{{QLatin1String("count"), static_cast<int>(shown.size())}}, windows);
    return out.take();
  }
  // A null root is passed on as it is; choosing what to show then is left to the introspector.
  introspector.writeTree(out, optionalRoot(executor, params), options);
  return out.take();
}

// Resolves "target" and hands the widget on, or answers the look-up failure.
template <typename Describe>
QJsonObject withTarget(CommandExecutor& executor, const QJsonObject& params, Describe describe)
{
  // The callback runs only with a non-null widget, so the lambdas passed in need no check of their
  // own.
  QString error;
  QWidget* widget = executor.resolveTarget(params, error);
  if (widget == nullptr)
  {
    return commandError(errors::ElementNotFound, error);
  }
  return describe(widget);
}

// Without a usable "root" the search starts at the default root widget. If there is none either,
// the answer is an empty list with count 0, not an error.
QJsonObject getFormFields(CommandExecutor& executor, const QJsonObject& params)
{
  QWidget* root = optionalRoot(executor, params);
  if (root == nullptr)
  {
    root = defaultRootWidget();
  }
  // Hidden fields are left out unless the caller passes "visible_only" as false.
  const QJsonArray fields =
      root == nullptr ? QJsonArray() : collectFormFields(root, params.value(QLatin1String("visible_only")).toBool(true));
  return QJsonObject{{QLatin1String("fields"), fields}, {QLatin1String("count"), static_cast<int>(fields.size())}};
}

}  // namespace

// The lambdas hold the executor by reference, so it must outlive the commands registered on it.
void registerIntrospectionCommands(CommandExecutor& executor)
{
  executor.registerTextCommand(QStringLiteral("get_tree"),
                           [&executor](const QJsonObject& params) { return getTree(executor, params); });
  executor.registerCommand(QStringLiteral("describe"), [&executor](const QJsonObject& params) {
    return withTarget(executor, params, [&executor](QWidget* widget) { return executor.introspector().describe(widget); });
  });
  executor.registerCommand(QStringLiteral("list_properties"), [&executor](const QJsonObject& params) {
    return withTarget(executor, params, [&executor](QWidget* widget) {
      return QJsonObject{{QLatin1String("properties"), executor.introspector().listProperties(widget)}};
    });
  });
  executor.registerCommand(QStringLiteral("get_actions"), [&executor](const QJsonObject& params) {
    return withTarget(executor, params, [&executor](QWidget* widget) {
      return QJsonObject{{QLatin1String("actions"), executor.introspector().listActions(widget)}};
    });
  });
  executor.registerCommand(QStringLiteral("get_form_fields"),
                           [&executor](const QJsonObject& params) { return getFormFields(executor, params); });
}

}  // namespace marionex
