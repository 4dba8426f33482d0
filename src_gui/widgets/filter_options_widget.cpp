/*
 * Edits a transitions filter as two lists of words. setCurrentFilter splits one filter string over
 * the two line edits, and getCurrentFilter joins them back into one string from whatever the edits
 * hold at that moment. The buttons only emit accepted or rejected: no text is stored or restored
 * here, so the owner reads the result or drops it.
 */
#include "widgets/filter_options_widget.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "utils/filter_words.h"

FilterOptionsWidget::FilterOptionsWidget(QWidget* parent)
  : QWidget(parent)
  , filterInLineEdit(new QLineEdit(this))
  , filterOutLineEdit(new QLineEdit(this))
{
  filterInLineEdit->setObjectName("filterInLineEdit");
  filterOutLineEdit->setObjectName("filterOutLineEdit");

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(4);
  grid->addWidget(new QLabel("Has the words:", this), 0, 0);
  grid->addWidget(filterInLineEdit, 0, 1);
  grid->addWidget(new QLabel("Doesn't have:", this), 1, 0);
  grid->addWidget(filterOutLineEdit, 1, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("buttonCancel");
  cancel->setFlat(true);
  auto* ok = new QPushButton("Ok", this);
  ok->setObjectName("buttonOk");
  ok->setFlat(true);
  ok->setDefault(true);
  buttons->addWidget(cancel);
  buttons->addWidget(ok);
  grid->addLayout(buttons, 2, 0, 1, 2);

  connect(ok, &QPushButton::clicked, this, &FilterOptionsWidget::accepted);
  connect(cancel, &QPushButton::clicked, this, &FilterOptionsWidget::rejected);
}

void FilterOptionsWidget::setCurrentFilter(const QString& filter)
{
  QStringList filterIn;
  QStringList filterOut;
  GetInOutFilters(filter, filterIn, filterOut);
  filterInLineEdit->setText(filterIn.join(' '));
  filterOutLineEdit->setText(filterOut.join(' '));
}

QString FilterOptionsWidget::getCurrentFilter() const
{
  // Splitting on spaces and dropping empty parts collapses runs of spaces. "a  b" to include and
  // "c d" to exclude give "a b -c -d"; with nothing to include, the text begins with the space
  // before the first "-".
  QString filter = filterInLineEdit->text().split(' ', Qt::SkipEmptyParts).join(' ');
  for (const QString& word : filterOutLineEdit->text().split(' ', Qt::SkipEmptyParts))
  {
    filter += " -" + word;
  }
  return filter;
}
