/*
 * Translates typing, clicks and keys in a search bar into signals, and displays the hit count and
 * position handed back through setResults() and setIndex(). A step to the next or previous hit
 * first repeats the search request, so whoever listens moves within results for the present text
 * and type.
 */
#include "widgets/node_search_widget.h"

#include <QFontMetrics>
#include <QKeyEvent>

#include "ui_node_search_widget.h"

NodeSearchWidget::NodeSearchWidget(QWidget* parent) : QWidget(parent), ui(new Ui::NodeSearchWidget)
{
  ui->setupUi(this);
  // Every keystroke searches before the sizes follow the text.
  connect(ui->lineEditFilter, &QLineEdit::textChanged, this, &NodeSearchWidget::updateSearch);
  connect(ui->buttonSearch, &QPushButton::clicked, this, &NodeSearchWidget::updateSearch);
  connect(ui->comboBoxType, &QComboBox::currentIndexChanged, this, &NodeSearchWidget::updateSearch);
  connect(ui->lineEditFilter, &QLineEdit::returnPressed, this, [this] { navigate(false); });
  connect(ui->buttonNext, &QPushButton::clicked, this, [this] { navigate(false); });
  connect(ui->buttonPrev, &QPushButton::clicked, this, [this] { navigate(true); });
  connect(ui->buttonClose, &QPushButton::clicked, this, &NodeSearchWidget::closeRequested);
  connect(ui->lineEditFilter, &QLineEdit::textChanged, this, &NodeSearchWidget::updateSize);
}

NodeSearchWidget::~NodeSearchWidget()
{
  // Must come before the delete: clearing a text fires textChanged, and the slots it calls read
  // the widgets in ui.
  ui->lineEditFilter->clear();
  delete ui;
}

void NodeSearchWidget::setResults(std::size_t count, std::size_t index)
{
  _found_count = count;
  setIndex(index);
}

void NodeSearchWidget::setIndex(std::size_t index)
{
  ui->labelResults->setText(QString("%1/%2").arg(index).arg(_found_count));
}

void NodeSearchWidget::activate()
{
  activateWindow();
  ui->lineEditFilter->setFocus(Qt::OtherFocusReason);
  updateSize();
}

void NodeSearchWidget::keyPressEvent(QKeyEvent* event)
{
  // The base handler, which would ignore the event and pass it to the parent, is not called, so
  // other keys that reach this widget stop here.
  if (event->key() == Qt::Key_Escape)
  {
    emit closeRequested();
  }
}

void NodeSearchWidget::resizeEvent(QResizeEvent*)
{
  updateSize();
}

void NodeSearchWidget::showEvent(QShowEvent*)
{
  activate();
}

void NodeSearchWidget::updateSearch()
{
  // The index is cast directly, so the combo box entries must follow the order of
  // SearchData::Type.
  emit searchRequested(ui->lineEditFilter->text(), static_cast<SearchData::Type>(ui->comboBoxType->currentIndex()));
}

void NodeSearchWidget::navigate(bool reverse)
{
  updateSearch();
  emit navigateNextResult(reverse);
}

void NodeSearchWidget::updateSize()
{
  const QFontMetrics metrics(ui->lineEditFilter->font());
  // The room the filter wants: a text of 200 pixels and a button of 30 need 280. The filter
  // expands once that reaches its own size hint.
  const int needed = metrics.boundingRect(ui->lineEditFilter->text()).width() + ui->buttonSearch->width() + 50;

  QSizePolicy filter = ui->frameFilter->sizePolicy();
  filter.setHorizontalPolicy(needed >= ui->frameFilter->sizeHint().width() ? QSizePolicy::Expanding
                                                                           : QSizePolicy::Preferred);
  ui->frameFilter->setSizePolicy(filter);

  QSizePolicy results = ui->frameResults->sizePolicy();
  // The results expand while half of the two frames' joint width covers that need: frames of 600
  // and 300 give 450, enough for 280.
  const int half = (ui->frameResults->width() + ui->frameFilter->width()) / 2;
  results.setHorizontalPolicy(half >= needed ? QSizePolicy::Expanding : QSizePolicy::Preferred);
  ui->frameResults->setSizePolicy(results);
}
