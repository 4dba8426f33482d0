/*
 * Draws numbered, coloured boxes for the widgets inside a captured one onto its image and builds a
 * matching JSON list. One pass over the descendants asks the introspector for each role, skips
 * what is hidden or purely structural, paints the mark and appends the entry. The number painted
 * on the image is the index in the list, so a reader can go from a box to its selector.
 */
#include "commands/screenshot_annotator.h"

#include "json_geometry.h"

#include <marionex/introspector.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QImage>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QWidget>

namespace marionex
{
namespace
{

// Counted in QChars; a longer text is replaced by the role in the caption so that the tag stays
// narrow.
constexpr qsizetype maxLabelTextLength = 20;

// Related roles share a colour, such as checkbox and radio. Any role not named here gets the dark
// fallback.
QColor roleColour(const QString& role)
{
  if (role == QLatin1String("button")) return QColor(52, 152, 219);
  if (role == QLatin1String("textfield") || role == QLatin1String("textarea")) return QColor(46, 204, 113);
  if (role == QLatin1String("checkbox") || role == QLatin1String("radio")) return QColor(155, 89, 182);
  if (role == QLatin1String("combobox") || role == QLatin1String("spinbox")) return QColor(230, 126, 34);
  if (role == QLatin1String("slider") || role == QLatin1String("progressbar")) return QColor(241, 196, 15);
  if (role == QLatin1String("label")) return QColor(149, 165, 166);
  return QColor(52, 73, 94);
}

// isVisible is also false when an ancestor is hidden, so pages not currently shown get no mark.
bool isMarked(const QWidget* widget, const QString& role)
{
  return widget->isVisible() && role != QLatin1String("container") && role != QLatin1String("widget") &&
         role != QLatin1String("window");
}

// Returns empty text for anything but buttons and labels, and captionFor then falls back to the
// role.
QString shownText(const QWidget* widget)
{
  if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
  {
    return button->text();
  }
  if (const auto* label = qobject_cast<const QLabel*>(widget))
  {
    return label->text();
  }
  return {};
}

// The object name comes first and is not length-limited, as in "[3] #okButton". Without a name, a
// button reading "Save" gives "[3] Save", while a text of 21 characters gives "[3] button".
QString captionFor(const QWidget* widget, int index, const QString& role)
{
  if (!widget->objectName().isEmpty())
  {
    return QStringLiteral("[%1] #%2").arg(index).arg(widget->objectName());
  }
  const QString text = shownText(widget);
  const bool usable = !text.isEmpty() && text.size() <= maxLabelTextLength;
  return QStringLiteral("[%1] %2").arg(index).arg(usable ? text : role);
}

// Adds the content keys that fit the widget's kind. The text here is complete, unlike in the
// caption, and other kinds add nothing.
void addKindKeys(QJsonObject& entry, const QWidget* widget)
{
  if (qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLabel*>(widget))
  {
    entry.insert(QLatin1String("text"), shownText(widget));
  }
  else if (const auto* lineEdit = qobject_cast<const QLineEdit*>(widget))
  {
    entry.insert(QLatin1String("value"), lineEdit->text());
    entry.insert(QLatin1String("placeholder"), lineEdit->placeholderText());
  }
  else if (const auto* combo = qobject_cast<const QComboBox*>(widget))
  {
    entry.insert(QLatin1String("currentText"), combo->currentText());
  }
}

void paintMark(QPainter& painter, const QRect& box, const QString& caption, const QColor& colour)
{
  QPen pen(colour, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(box);

  // Measured with the painter's current font, so annotateWidgets has to set the font before
  // painting any mark.
  const QRect text = painter.fontMetrics().boundingRect(caption);
  const int width = text.width() + 4;
  const int height = text.height() + 2;
  // The tag sits on top of the box. If it would leave the image it moves inside: with box top 10
  // and tag height 14 the result is -4, so the tag starts at 12.
  int top = box.top() - height;
  if (top < 0)
  {
    top = box.top() + 2;
  }
  // The box outline is two pixels wide and reaches one pixel beyond the box, so starting one to
  // the left lines the tag up with it.
  const QRect tag(box.left() - 1, top, width, height);
  painter.fillRect(tag, colour);
  painter.setPen(Qt::white);
  painter.drawText(tag, Qt::AlignCenter, caption);
}

}  // namespace

// The image must be a capture of the same widget, since the boxes are placed in that widget's
// coordinates. The captured widget itself is not marked, as findChildren returns only descendants.
QJsonArray annotateWidgets(QImage& image, QWidget* captured, const UIIntrospector& introspector)
{
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, true);
  QFont font = painter.font();
  font.setPointSize(9);
  font.setWeight(QFont::Bold);
  painter.setFont(font);

  QJsonArray entries;
  int index = 0;
  // findChildren lists a child before its own descendants, siblings in child order.
  for (QWidget* widget : captured->findChildren<QWidget*>())
  {
    const QString role = introspector.inferWidgetRole(widget);
    if (!isMarked(widget, role))
    {
      continue;
    }
    // Mapped to the captured widget's logical coordinates. The painter scales them by the image's
    // device pixel ratio, so they also fit a high-density capture.
    const QRect box(widget->mapTo(captured, QPoint(0, 0)), widget->size());
    paintMark(painter, box, captionFor(widget, index, role), roleColour(role));

    const QString className = QString::fromLatin1(widget->metaObject()->className());
    // The selector is "#name" when the widget has an object name, else ".Class", which may match
    // several widgets.
    QJsonObject entry{
        {QLatin1String("index"), index},
        {QLatin1String("role"), role},
        {QLatin1String("objectName"), widget->objectName()},
        {QLatin1String("class"), className},
        {QLatin1String("bounds"), rectToJson(box)},
        {QLatin1String("selector"),
         widget->objectName().isEmpty() ? QLatin1Char('.') + className : QLatin1Char('#') + widget->objectName()},
    };
    addKindKeys(entry, widget);
    entries.append(entry);
    // Advanced only for marked widgets, so index always equals the entry's position in the array.
    ++index;
  }
  // Ends painting explicitly, so the image is no longer being painted on when the caller encodes
  // it.
  painter.end();
  return entries;
}

}  // namespace marionex
