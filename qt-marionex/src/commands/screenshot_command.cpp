/*
 * Captures a widget, optionally marks the widgets inside it, and answers the encoded image as
 * base64 text. The steps depend on their order: choose the widget, grab it, annotate the pixels,
 * then encode. Every failure on the way returns an error object instead of a partial answer.
 */
#include "commands/screenshot_command.h"

#include "commands/screenshot_annotator.h"
#include "top_level_widgets.h"

#include <marionex/command_executor.h>
#include <marionex/error_codes.h>
#include <marionex/introspector.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace marionex
{
namespace
{

QJsonObject screenshot(CommandExecutor& executor, const QJsonObject& params)
{
  QWidget* widget = nullptr;
  // A named target that cannot be resolved is an error; the window fallbacks apply only when no
  // target was given.
  if (params.contains(QLatin1String("target")))
  {
    QString error;
    widget = executor.resolveTarget(params, error);
    if (widget == nullptr)
    {
      return commandError(errors::ElementNotFound, error);
    }
  }
  else
  {
    if (params.value(QLatin1String("active_window")).toBool(false))
    {
      widget = QApplication::activeWindow();
    }
    // There is no active window while the application lacks focus, so this covers both that case
    // and a call that did not ask for it.
    if (widget == nullptr)
    {
      widget = firstVisibleTopLevelWidget();
    }
    if (widget == nullptr)
    {
      return commandError(errors::ScreenshotFailed, QStringLiteral("No visible widget to capture"));
    }
  }

  QImage image = widget->grab().toImage();
  if (image.isNull())
  {
    return commandError(errors::ScreenshotFailed, QStringLiteral("Failed to capture screenshot"));
  }

  const bool annotate = params.value(QLatin1String("annotate")).toBool(false);
  QJsonArray annotations;
  if (annotate)
  {
    // Has to happen before encoding, because it paints into the image that is saved below.
    annotations = annotateWidgets(image, widget, executor.introspector());
  }

  // The name selects Qt's image writer and is echoed in the answer. One without a writer makes the
  // save fail.
  const QString format = params.value(QLatin1String("format")).toString(QStringLiteral("png")).toLower();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, format.toLatin1().constData()))
  {
    return commandError(errors::ScreenshotFailed, QStringLiteral("Cannot encode screenshot as '%1'").arg(format));
  }

  // Width and height are image pixels, whereas annotation bounds are logical units. A widget 200
  // wide on a display with ratio 2 reports a width of 400.
  QJsonObject result{
      {QLatin1String("screenshot"), QString::fromLatin1(bytes.toBase64())},
      {QLatin1String("format"), format},
      {QLatin1String("width"), image.width()},
      {QLatin1String("height"), image.height()},
  };
  if (annotate)
  {
    result.insert(QLatin1String("annotations"), annotations);
  }
  return result;
}

}  // namespace

// The executor is captured by reference and must outlive this command.
void registerScreenshotCommand(CommandExecutor& executor)
{
  executor.registerCommand(QStringLiteral("screenshot"),
                           [&executor](const QJsonObject& params) { return screenshot(executor, params); });
}

}  // namespace marionex
