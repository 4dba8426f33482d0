/*
 * Measures and paints check boxes and push buttons itself and leaves other elements to
 * QProxyStyle. The constructor takes the border colours and the theme name from the light style
 * sheet in the resources and sets up one icon per check-box state. From then on the size methods
 * work with constants that mirror the sheet, while the drawing methods choose icon, border and
 * colour from the option's state flags.
 */
#include "widgets/embedded_control_style.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QStyleOption>
#include <QWidget>

#include "stylesheet.h"
#include "utils/color_text.h"

namespace
{
// As the application's sheet lays a check box out: its image at the image's size, the text
// 7 px after it, in a box 1 px narrower than the two.
constexpr int kIndicatorSize = 16;
constexpr int kLabelSpacing = 7;
constexpr int kCheckBoxShortfall = 1;
// Padding and border of a button, as the application's sheet gives them.
constexpr int kButtonPadding = 4;
constexpr int kButtonBorder = 1;
constexpr int kButtonActiveBorder = 2;
constexpr double kButtonRadius = 4;

// If the resource cannot be opened the hash is empty, and the lookups in the constructor yield
// empty strings instead of failing.
QHash<QString, QString> applicationPalette()
{
  QFile file(QStringLiteral(":/resources/stylesheet_light.qss"));
  return file.open(QIODevice::ReadOnly) ? StyleSheetPalette(QString::fromUtf8(file.readAll())) : QHash<QString, QString>();
}
}  // namespace

EmbeddedControlStyle* EmbeddedControlStyle::Instance()
{
  // Built on the first call and then reused. qApp becomes the parent and deletes the style at
  // shutdown, so the application object has to exist before the first call, and the pointer must
  // not be used after it is gone.
  static auto* style = [] {
    auto* created = new EmbeddedControlStyle();
    created->setParent(qApp);
    return created;
  }();
  return style;
}

EmbeddedControlStyle::EmbeddedControlStyle()
{
  const QHash<QString, QString> palette = applicationPalette();
  _border = ColorFromText(palette.value(QStringLiteral("border_default")));
  _border_active = ColorFromText(palette.value(QStringLiteral("border_checked")));
  // With a theme value of `light`, the checked image would be
  // `:/style_light/checkbox_checked.svg`.
  const QString folder = QStringLiteral(":/style_%1/checkbox_").arg(palette.value(QStringLiteral("theme")));
  // This list must hold the six names that indicator() can build, because its lookup with at()
  // throws on a missing key.
  for (const char* state : {"checked", "checked_focus", "checked_disabled", "unchecked", "unchecked_focus",
                            "unchecked_disabled"})
  {
    _indicators.emplace(QString::fromLatin1(state), QIcon(folder + QString::fromLatin1(state) + QStringLiteral(".svg")));
  }
}

void EmbeddedControlStyle::polish(QWidget* widget)
{
  QProxyStyle::polish(widget);
  // Hovered controls change their look.
  widget->setAttribute(Qt::WA_Hover);
}

int EmbeddedControlStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
  switch (metric)
  {
  case PM_IndicatorWidth:
  case PM_IndicatorHeight:
    return kIndicatorSize;
  case PM_CheckBoxLabelSpacing:
    return kLabelSpacing;
  default:
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
}

QSize EmbeddedControlStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                             const QWidget* widget) const
{
  switch (type)
  {
  case CT_CheckBox:
    // A 60 by 14 label gives 16 + 7 + 60 - 1 = 82 px in width and 16 px in height, as the image is
    // taller than the text.
    return {kIndicatorSize + kLabelSpacing + size.width() - kCheckBoxShortfall, std::max(kIndicatorSize, size.height())};
  case CT_PushButton:
    // Padding and border add 5 px on each side, so a 40 by 14 label makes a 50 by 24 button. The
    // thin border is counted even for a pressed button, so its size does not jump.
    return size + 2 * QSize(kButtonPadding + kButtonBorder, kButtonPadding + kButtonBorder);
  default:
    return QProxyStyle::sizeFromContents(type, option, size, widget);
  }
}

const QIcon& EmbeddedControlStyle::indicator(const QStyleOption* option) const
{
  QString state = option->state.testFlag(State_On) ? QStringLiteral("checked") : QStringLiteral("unchecked");
  // Disabled is tested first and wins over focus and hover: a checked, disabled box under the
  // mouse uses checked_disabled.
  if (!option->state.testFlag(State_Enabled))
  {
    state += QStringLiteral("_disabled");
  }
  else if (option->state.testFlag(State_HasFocus) || option->state.testFlag(State_MouseOver))
  {
    state += QStringLiteral("_focus");
  }
  return _indicators.at(state);
}

void EmbeddedControlStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                         const QWidget* widget) const
{
  switch (element)
  {
  case PE_IndicatorCheckBox:
    indicator(option).paint(painter, option->rect);
    return;
  case PE_FrameFocusRect:
    return;
  default:
    QProxyStyle::drawPrimitive(element, option, painter, widget);
  }
}

void EmbeddedControlStyle::drawButton(const QStyleOption* option, QPainter* painter) const
{
  const bool hovered = option->state.testFlag(State_MouseOver);
  const bool down = option->state.testFlag(State_On) || option->state.testFlag(State_Sunken);
  // Hovering wins over being down for the width, so the 2 px border appears on a button that is
  // down and not hovered; either state selects the active colour.
  const int border = !hovered && down ? kButtonActiveBorder : kButtonBorder;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(QPen(hovered || down ? _border_active : _border, border));
  painter->setBrush(option->palette.button());
  // The pen is centred on its path. Moving the path in by half the border, 0.5 or 1 px, keeps the
  // whole stroke inside the option's rectangle.
  const double inset = border / 2.0;
  painter->drawRoundedRect(QRectF(option->rect).adjusted(inset, inset, -inset, -inset), kButtonRadius, kButtonRadius);
  painter->restore();
  if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option))
  {
    drawItemText(painter, option->rect, Qt::AlignCenter | Qt::TextShowMnemonic, option->palette,
                 option->state.testFlag(State_Enabled), button->text, QPalette::ButtonText);
  }
}

void EmbeddedControlStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                       const QWidget* widget) const
{
  // Taking the whole control here keeps the base style from drawing its own bevel and label.
  if (element == CE_PushButton)
  {
    drawButton(option, painter);
    return;
  }
  QProxyStyle::drawControl(element, option, painter, widget);
}
