/*
 * Shows an error text just below an anchor widget and removes itself when the user turns to
 * something else. The constructor places the label and installs it as an event filter on the whole
 * application, so eventFilter sees input meant for other widgets and schedules the deletion.
 * Whoever called create holds a QPointer, which turns null once the label is gone.
 */
#include "widgets/port_edit_error_tool_tip.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>

namespace
{
const QColor kBackground(0xff, 0xa6, 0xa6);
const QColor kBorder(0xff, 0x66, 0x66);
// A 1 px border and 4 px of padding around the text.
constexpr int kBorderWidth = 1;
constexpr int kPadding = 4;
}  // namespace

QPointer<PortEditErrorToolTip> PortEditErrorToolTip::create(const QString& text, QWidget* anchor, QWidget* parent)
{
  return QPointer<PortEditErrorToolTip>(new PortEditErrorToolTip(text, anchor, parent));
}

PortEditErrorToolTip::PortEditErrorToolTip(const QString& text, QWidget* anchor, QWidget* parent)
  : QLabel(text, parent, Qt::ToolTip | Qt::WindowDoesNotAcceptFocus), _anchorWidget(anchor)
{
  setObjectName(QStringLiteral("embeddedPortEditErrorToolTip"));
  setFocusPolicy(Qt::NoFocus);
  setWordWrap(true);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  setMinimumWidth(200);
  setContentsMargins(kBorderWidth + kPadding, kBorderWidth + kPadding, kBorderWidth + kPadding, kBorderWidth + kPadding);
  QPalette colors = palette();
  colors.setColor(QPalette::WindowText, Qt::black);
  setPalette(colors);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  if (anchor != nullptr)
  {
    setFont(anchor->font());
    move(anchor->mapToGlobal(QPoint(0, anchor->height())));
    // An editor removed while its tooltip is up takes the tooltip with it.
    connect(anchor, &QObject::destroyed, this, &QObject::deleteLater);
  }
  // The filter sits on the application because clicks and keys elsewhere do not reach the anchor.
  // With a null anchor, input aimed at a widget still dismisses the label.
  qApp->installEventFilter(this);
}

bool PortEditErrorToolTip::isAnchorOrInside(QObject* object) const
{
  auto* widget = qobject_cast<QWidget*>(object);
  return _anchorWidget != nullptr && widget != nullptr &&
         (widget == _anchorWidget || _anchorWidget->isAncestorOf(widget));
}

bool PortEditErrorToolTip::eventFilter(QObject* object, QEvent* event)
{
  switch (event->type())
  {
  case QEvent::Leave:
    if (object == _anchorWidget)
    {
      deleteLater();
    }
    break;
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonRelease:
  case QEvent::MouseButtonDblClick:
  case QEvent::KeyPress:
  case QEvent::KeyRelease:
  case QEvent::Wheel:
    // The window system delivers input to a window object before the widget under it; only
    // widgets tell where the event is aimed.
    if (object->isWidgetType() && !isAnchorOrInside(object))
    {
      deleteLater();
    }
    break;
  default:
    break;
  }
  // False lets the event go on, so the click that dismisses the label still does its work.
  return false;
}

void PortEditErrorToolTip::paintEvent(QPaintEvent* event)
{
  {
    // The inner block ends this painter before QLabel opens its own on the same widget.
    QPainter painter(this);
    painter.fillRect(rect(), kBackground);
    painter.setPen(QPen(kBorder, kBorderWidth));
    // A 1 px pen is centred on its path: at width 200 the sides run at 0.5 and 199.5 and fill
    // exactly the outermost pixels.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  }
  QLabel::paintEvent(event);
}
