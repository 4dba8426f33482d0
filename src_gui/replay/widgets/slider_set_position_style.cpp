/*
 * Answers the hint for buttons that set a slider's position directly, and leaves the other hints
 * to the base style.
 */
#include "replay/widgets/slider_set_position_style.h"

int SliderSetPositionStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                      QStyleHintReturn* returnData) const
{
  if (hint == QStyle::SH_Slider_AbsoluteSetButtons)
  {
    return Qt::LeftButton;
  }
  return QProxyStyle::styleHint(hint, option, widget, returnData);
}
