/*
 * Feeds the transitions table through a chain of model, filter proxy and view, and turns the
 * panel's widgets into filter settings and signals. Row numbers from the view are proxy rows and
 * must be mapped back before the model is asked about them. Times are kept absolute, while the
 * spin boxes show them relative to the log's start. Applying a range only emits a request; rows
 * are filtered by time once the owner answers with setTimeRange. Each setModel builds a new proxy,
 * so the display options have to be handed over again.
 */
#include "widgets/transitions_widget.h"

#include <QAction>
#include <QDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIcon>
#include <QResizeEvent>
#include <QSettings>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

#include "ui_transitions_widget.h"
#include "utils/transitions_model.h"
#include "widgets/filter_options_widget.h"
#include "widgets/transitions_filter_model.h"

namespace
{
constexpr int kStackedRangeWidth = 300;
constexpr int kMinimumColumnWidth = 60;

const char* const kHideIdleKey = "LogTransitions::hide_idle";
const char* const kHidePreviousKey = "LogTransitions::hide_previous";
const char* const kShowFullnameKey = "LogTransitions::show_fullname";
const char* const kFocusNodeKey = "LogTransitions::focus_node";
const char* const kOptionsKey = "LogTransitions::options";
const char* const kRangeKey = "LogTransitions::range";

// What the spin boxes hold: seconds with whole milliseconds, counted in 64 bits.
double spinSeconds(Microseconds time)
{
  // The integer division drops the part below a millisecond first: 1234567 us becomes 1234 ms and
  // then 1.234.
  return double(time.count() / 1000) / 1000.0;
}

Microseconds spinMicroseconds(double seconds)
{
  // Rounded, not truncated: a product that lands a hair below a whole number would otherwise lose
  // a microsecond.
  return Microseconds(std::llround(seconds * 1e6));
}

QIcon caretIcon(bool open)
{
  return QIcon(QString(":/resources/icons_svg/caret-%1.svg").arg(open ? "bottom" : "right"));
}
}  // namespace

// The proxy is built from _table_model, so the members must stay declared in this order.
TransitionsWidget::TransitionsWidget(QWidget* parent)
  : QWidget(parent)
  , ui(new Ui::TransitionsWidget)
  , _table_model(new TransitionsModel(nullptr, this))
  , _proxy(new TransitionsFilterModel(_table_model, this))
{
  ui->setupUi(this);
  applyDisplayOptions();
  ui->tableView->setModel(_proxy);
  updateTableModel();

  // The handlers read _proxy and _table_model through `this` when they run, so they stay valid
  // after setModel replaces both.
  connect(ui->buttonApplyRange, &QPushButton::clicked, this, &TransitionsWidget::onRangeApplied);
  connect(ui->buttonRemoveRange, &QPushButton::clicked, this, [this] {
    resetTimeRange();
    onRangeApplied();
  });
  // Takes the position last reported through onPositionUpdated, which is absolute, into the
  // relative field.
  connect(ui->buttonGetStart, &QPushButton::clicked, this,
          [this] { ui->spinStart->setValue(spinSeconds(relativeTime(_current_time))); });
  connect(ui->buttonGetEnd, &QPushButton::clicked, this,
          [this] { ui->spinEnd->setValue(spinSeconds(relativeTime(_current_time))); });
  connect(ui->lineEditFilter, &QLineEdit::editingFinished, this, &TransitionsWidget::applyFilterText);
  // The clear button empties the field without editingFinished, so the filter is dropped here. The
  // action is looked up by the name Qt gives it internally; if it is not found, a cleared text
  // counts once editing finishes.
  if (auto* clearAction = ui->lineEditFilter->findChild<QAction*>("_q_qlineeditclearaction"))
  {
    connect(clearAction, &QAction::triggered, this, [this] { _proxy->setFilter(QString()); });
  }
  connect(ui->buttonFilterOptions, &QPushButton::clicked, this, &TransitionsWidget::showFilterOptions);
  connect(ui->tableView, &QTableView::doubleClicked, this, &TransitionsWidget::onRowDoubleClicked);
  connect(ui->checkBoxIdle, &QCheckBox::toggled, this, [this](bool checked) {
    _proxy->setHideIdleStatus(checked);
    // Hiding or showing rows shifts the current one, so it is brought back into view.
    ui->tableView->scrollTo(ui->tableView->currentIndex());
  });
  connect(ui->checkBoxPrevious, &QCheckBox::toggled, this,
          [this](bool checked) { ui->tableView->setColumnHidden(TransitionsModel::PrevColumn, checked); });
  connect(ui->checkBoxFullname, &QCheckBox::toggled, this,
          [this](bool checked) { _table_model->setShowFullname(checked); });
  connect(ui->toolButtonOptions, &QToolButton::toggled, this, &TransitionsWidget::updateSections);
  connect(ui->toolButtonRange, &QToolButton::toggled, this, &TransitionsWidget::updateSections);

  // Comes after the connections: a box that changes here reaches the proxy, the model and the
  // sections only through its toggled signal.
  readSettings();
}

TransitionsWidget::~TransitionsWidget()
{
  // The settings are read from the widgets, so they are stored before ui goes.
  writeSettings();
  delete ui;
}

void TransitionsWidget::setModel(TransitionsModel* model, Microseconds startTime, Microseconds duration)
{
  // The view lets go of the old proxy before that proxy and its model are scheduled for deletion.
  ui->tableView->setModel(nullptr);
  _proxy->deleteLater();
  // The same model may be set again; then only the proxy is renewed, as deleting the model would
  // take away the one about to be shown.
  if (_table_model != model)
  {
    _table_model->deleteLater();
  }
  // Must be set before resetTimeRange below, which takes the spin boxes' limits from the total
  // duration.
  _start_time_total = startTime;
  _duration_total = duration;
  _table_model = model;
  // A model built on a worker comes without a parent: the panel keeps it from here on.
  if (_table_model->parent() == nullptr)
  {
    _table_model->setParent(this);
  }
  _proxy = new TransitionsFilterModel(_table_model, this);
  // Set before the view sees the rows: afterwards each of these goes over every row, and a log
  // may bring millions.
  applyDisplayOptions();
  if (_table_model->rowCount() > 0)
  {
    // One fixed height for all rows spares the header from measuring each of them.
    ui->tableView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ui->tableView->verticalHeader()->setDefaultSectionSize(statusTextRect().height() + 6);
  }
  ui->tableView->setModel(_proxy);
  // The header has sections to size only while a model is attached, so this follows setModel.
  updateTableModel();
  resetTimeRange();
}

void TransitionsWidget::clear()
{
  ui->lineEditFilter->clear();
  _table_model->clear();
}

// For a log starting at 10 s, a start of 12 s and a duration of 3 s show as 2 and 5. Setting the
// spin boxes emits no request, as nothing here listens to their value changes, so the owner can
// answer a request with this call without a loop.
void TransitionsWidget::setTimeRange(Microseconds start, Microseconds duration)
{
  _start_time = start;
  _duration = duration;
  ui->spinStart->setValue(spinSeconds(relativeTime(start)));
  ui->spinEnd->setValue(spinSeconds(relativeTime(start) + duration));
  const bool wholeLog = start == _start_time_total && duration == _duration_total;
  _proxy->setTimeRange(!wholeLog, start, duration);
}

bool TransitionsWidget::skipIdle() const
{
  return ui->checkBoxIdle->isChecked();
}

// The range button keeps its checked state while hidden; updateSections hides the frame as well
// and brings it back once the panel is interactive again.
void TransitionsWidget::setInteractiveMode(bool interactive)
{
  _interactive = interactive;
  ui->toolButtonRange->setVisible(interactive);
  ui->checkBoxFocusNode->setVisible(interactive);
  updateSections();
}

void TransitionsWidget::scrollToBottom()
{
  ui->tableView->scrollToBottom();
}

Microseconds TransitionsWidget::relativeTime(Microseconds absolute) const
{
  return absolute - _start_time_total;
}

Microseconds TransitionsWidget::absoluteTime(Microseconds relative) const
{
  return relative + _start_time_total;
}

// Takes a row of the model, not of the filtered view. The time comes from RawRole as a
// Microseconds value, not from the displayed text.
Microseconds TransitionsWidget::absoluteTime(int row) const
{
  if (row < 0)
  {
    return _start_time_total;
  }
  if (row >= _table_model->rowCount())
  {
    return _start_time_total + _duration_total;
  }
  return _table_model->index(row, TransitionsModel::TimeColumn).data(TransitionsModel::RawRole).value<Microseconds>();
}

Microseconds TransitionsWidget::relativeTime(int row) const
{
  return relativeTime(absoluteTime(row));
}

// `transitionRow` counts the model's rows. Where the proxy has no valid index for it, the
// selection stays as it was, but the time is still kept for the two buttons that copy it into the
// range.
void TransitionsWidget::onPositionUpdated(Microseconds position, int transitionRow)
{
  _current_time = position;
  const QModelIndex shown = _proxy->mapFromSource(_table_model->index(transitionRow, TransitionsModel::TimeColumn));
  if (shown.isValid())
  {
    ui->tableView->selectRow(shown.row());
    ui->tableView->scrollTo(shown);
  }
}

// Ends entered the wrong way round are swapped: 5 and 2 in a log starting at 10 s request a start
// of 12 s and a duration of 3 s. The filter itself is left alone here.
void TransitionsWidget::onRangeApplied()
{
  Microseconds start = spinMicroseconds(ui->spinStart->value());
  Microseconds end = spinMicroseconds(ui->spinEnd->value());
  if (start > end)
  {
    std::swap(start, end);
  }
  emit timeRangeChangeRequested(absoluteTime(start), end - start);
}

void TransitionsWidget::resizeEvent(QResizeEvent* event)
{
  QWidget::resizeEvent(event);
  // A width of 300 still stacks the range fields; from 301 on they sit side by side.
  ui->layoutRange->setDirection(event->size().width() <= kStackedRangeWidth ? QBoxLayout::TopToBottom
                                                                            : QBoxLayout::LeftToRight);
}

void TransitionsWidget::updateTableModel()
{
  QHeaderView* header = ui->tableView->horizontalHeader();
  // Counts the model's rows, not the filtered ones, so the widths do not depend on the filter.
  const int rows = _table_model->rowCount();
  if (rows > 0)
  {
    // Two strings measure the columns: the widest status and the latest (longest) time.
    const QString lastTime = _table_model->index(rows - 1, TransitionsModel::TimeColumn).data().toString();
    // A text 70 wide gives a column of 80, one 40 wide the minimum of 60.
    const int statusWidth = std::max(kMinimumColumnWidth, statusTextRect().width() + 10);
    // Without a section index this sets the mode of all columns, so the name column's stretch has
    // to be set after it.
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->resizeSection(TransitionsModel::TimeColumn,
                          std::max(kMinimumColumnWidth,
                                   QFontMetrics(ui->tableView->font()).boundingRect(lastTime).width() + 10));
    header->resizeSection(TransitionsModel::PrevColumn, statusWidth);
    header->resizeSection(TransitionsModel::StatusColumn, statusWidth);
  }
  else
  {
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
  }
  header->setSectionResizeMode(TransitionsModel::NameColumn, QHeaderView::Stretch);

  // Detaching the old model drops the header's sections along with their hidden state, so it is
  // applied again.
  ui->tableView->setColumnHidden(TransitionsModel::PrevColumn, ui->checkBoxPrevious->isChecked());
}

// Works on the model and proxy alone; hiding the previous-status column belongs to the view and is
// done in updateTableModel.
void TransitionsWidget::applyDisplayOptions()
{
  _table_model->setShowFullname(ui->checkBoxFullname->isChecked());
  _proxy->setFilter(ui->lineEditFilter->text());
  _proxy->setHideIdleStatus(ui->checkBoxIdle->isChecked());
}

QRect TransitionsWidget::statusTextRect() const
{
  return QFontMetrics(ui->tableView->font()).boundingRect("RUNNING");
}

// Changes only the fields; a caller that wants the range to take effect calls onRangeApplied
// afterwards, as the remove button does. The limits come before the values because a spin box
// clamps to its current range: with an old maximum of 5, setting 8 would give 5.
void TransitionsWidget::resetTimeRange()
{
  const double whole = spinSeconds(_duration_total);
  ui->spinStart->setRange(0, whole);
  ui->spinEnd->setRange(0, whole);
  ui->spinStart->setValue(0);
  ui->spinEnd->setValue(whole);
}

// Return and a later loss of focus can both end up here; the second call is cheap, as the proxy
// ignores an unchanged text.
void TransitionsWidget::applyFilterText()
{
  _proxy->setFilter(ui->lineEditFilter->text());
}

void TransitionsWidget::showFilterOptions()
{
  // A child only for ownership: the pop-up flags keep it a window of its own.
  auto* dialog = new QDialog(this, Qt::Popup | Qt::FramelessWindowHint);
  dialog->setObjectName("filterOptionsDialog");
  // Each call makes a new dialog, so a closed one must delete itself or they would pile up until
  // the panel goes.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setStyleSheet("QDialog { border: 1px solid black; }");
  dialog->setAutoFillBackground(true);
  auto* options = new FilterOptionsWidget(dialog);
  options->setCurrentFilter(ui->lineEditFilter->text());
  (new QVBoxLayout(dialog))->addWidget(options);
  connect(options, &FilterOptionsWidget::accepted, dialog, &QDialog::accept);
  connect(options, &FilterOptionsWidget::rejected, dialog, &QDialog::reject);
  connect(dialog, &QDialog::accepted, this, [this, options] {
    ui->lineEditFilter->setText(options->getCurrentFilter());
    // setText does not emit editingFinished, so it is emitted by hand to take the new text through
    // applyFilterText.
    emit ui->lineEditFilter->editingFinished();
  });
  QLineEdit* field = ui->lineEditFilter;
  dialog->move(field->mapToGlobal(field->rect().bottomLeft()));
  // The size hint depends on the layout, so the options widget has to be added before this.
  dialog->resize(field->width(), dialog->sizeHint().height());
  // Modal without a nested event loop, so the program keeps answering (automation included).
  dialog->open();
}

// `index` belongs to the proxy. An index that maps to no model row gives -1 and is ignored.
void TransitionsWidget::onRowDoubleClicked(const QModelIndex& index)
{
  const int row = _proxy->mapToSource(index).row();
  if (row < 0)
  {
    return;
  }
  // Stays empty unless the focus box is checked, so the receiver can tell a plain seek from one
  // that also names a node.
  std::optional<uint16_t> uid;
  if (ui->checkBoxFocusNode->isChecked())
  {
    uid = _table_model->uid(row);
  }
  emit seekRequested(_table_model->timestamp(row), uid);
}

// The carets follow their buttons alone, while the range frame also needs interactive mode.
void TransitionsWidget::updateSections()
{
  const bool optionsOpen = ui->toolButtonOptions->isChecked();
  const bool rangeOpen = ui->toolButtonRange->isChecked();
  ui->frameOptions->setVisible(optionsOpen);
  ui->toolButtonOptions->setIcon(caretIcon(optionsOpen));
  ui->frameRange->setVisible(rangeOpen && _interactive);
  ui->toolButtonRange->setIcon(caretIcon(rangeOpen));
}

// A key not stored yet reads as false. The keys and boxes must match those in writeSettings.
void TransitionsWidget::readSettings()
{
  const QSettings settings;
  ui->checkBoxIdle->setChecked(settings.value(kHideIdleKey, false).toBool());
  ui->checkBoxPrevious->setChecked(settings.value(kHidePreviousKey, false).toBool());
  ui->checkBoxFullname->setChecked(settings.value(kShowFullnameKey, false).toBool());
  ui->checkBoxFocusNode->setChecked(settings.value(kFocusNodeKey, false).toBool());
  ui->toolButtonOptions->setChecked(settings.value(kOptionsKey, false).toBool());
  ui->toolButtonRange->setChecked(settings.value(kRangeKey, false).toBool());
}

void TransitionsWidget::writeSettings() const
{
  QSettings settings;
  settings.setValue(kHideIdleKey, ui->checkBoxIdle->isChecked());
  settings.setValue(kHidePreviousKey, ui->checkBoxPrevious->isChecked());
  settings.setValue(kShowFullnameKey, ui->checkBoxFullname->isChecked());
  settings.setValue(kFocusNodeKey, ui->checkBoxFocusNode->isChecked());
  settings.setValue(kOptionsKey, ui->toolButtonOptions->isChecked());
  settings.setValue(kRangeKey, ui->toolButtonRange->isChecked());
}
