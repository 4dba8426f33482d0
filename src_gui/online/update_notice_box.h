#pragma once

#include <QString>

class QWidget;

namespace vantu
{
// Shows the update notice `richText` modally over `parent`; true when the user checked
// "Do not show again for this version." before closing it.
bool AskToHideUpdateNotice(QWidget* parent, const QString& richText);
}  // namespace vantu
