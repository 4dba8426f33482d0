#pragma once

#include <QProxyStyle>

// A style under which a left click on a slider's groove moves the handle to the click at once,
// instead of paging towards it.
class SliderSetPositionStyle : public QProxyStyle
{
  Q_OBJECT

public:
  using QProxyStyle::QProxyStyle;

  int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                QStyleHintReturn* returnData = nullptr) const override;
};
