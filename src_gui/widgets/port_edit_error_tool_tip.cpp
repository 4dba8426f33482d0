#include "widgets/port_edit_error_tool_tip.h"

#include <QApplication>
#include <QEvent>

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
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  if (anchor != nullptr)
  {
    move(anchor->mapToGlobal(QPoint(0, anchor->height())));
    // An editor removed while its tooltip is up takes the tooltip with it.
    connect(anchor, &QObject::destroyed, this, &QObject::deleteLater);
  }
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
  return false;
}
