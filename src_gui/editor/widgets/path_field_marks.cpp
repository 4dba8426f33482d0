/*
 * Sets the properties before re-polishing, since a style sheet does not re-evaluate property
 * selectors by itself.
 */
#include "editor/widgets/path_field_marks.h"

#include <QStyle>
#include <QWidget>

void SetPathFieldMarks(QWidget* field, bool warning, bool error)
{
  field->setProperty("warning", warning);
  field->setProperty("error", error);
  field->style()->unpolish(field);
  field->style()->polish(field);
}
