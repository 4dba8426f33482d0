/*
 * Connects a table of hooks and its buttons to the outside through signals. User actions go out as
 * requests, and the rows change when the owner calls back with addHook, removeHook, setHookNote or
 * clear. The uid of the node being waited at is held in locked_breakpoint_ from
 * onBreakpointReached to onBreakpointUnlocked, and the answer buttons are enabled for the same
 * span.
 */
#include "monitor/widgets/hooks_widget.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSettings>

#include "monitor/widgets/hooks_model.h"
#include "ui_hooks_widget.h"
#include "utils/file_dialogs.h"

namespace
{
constexpr const char* kAutoZoomKey = "HooksWidget::autozoom";
constexpr const char* kHooksDirKey = "HooksWidget::Hooks";
const QString kHooksFilter = QStringLiteral(".bthooks JSON file (*.bthooks)");
}  // namespace

HooksWidget::HooksWidget(QWidget* parent)
  : QWidget(parent)
  , ui(new Ui::HooksWidget)
  , _model(new HooksModel(this))
{
  ui->setupUi(this);
  ui->tableView->setModel(_model);
  ui->tableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  // Has to come after setModel, which gives the view a new selection model.
  connect(ui->tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { ui->buttonRemoveSelection->setEnabled(ui->tableView->selectionModel()->hasSelection()); });
  // Both removeHook and clear end in this signal, so neither has to update the button itself.
  connect(_model, &QAbstractItemModel::rowsRemoved, this,
          [this] { ui->buttonRemoveAll->setEnabled(_model->rowCount() > 0); });
  ui->buttonAutoZoom->setChecked(QSettings().value(kAutoZoomKey, true).toBool());
  // Continue travels as SKIPPED, so one signal with a status covers all three answers.
  connect(ui->buttonContinue, &QPushButton::clicked, this, [this] { answer(BT::NodeStatus::SKIPPED); });
  connect(ui->buttonSuccess, &QPushButton::clicked, this, [this] { answer(BT::NodeStatus::SUCCESS); });
  connect(ui->buttonFailure, &QPushButton::clicked, this, [this] { answer(BT::NodeStatus::FAILURE); });
  ui->breakpointButtonsFrame->setEnabled(false);
}

HooksWidget::~HooksWidget()
{
  // The button belongs to the form, so its state must be read before the form is deleted.
  QSettings().setValue(kAutoZoomKey, ui->buttonAutoZoom->isChecked());
  delete ui;
}

void HooksWidget::addHook(const vantu::Monitor::Hook& hook, const QString& treeName, const QString& nodeName)
{
  _model->setHook(hook, treeName, nodeName);
  ui->buttonRemoveAll->setEnabled(true);
}

void HooksWidget::removeHook(vantu::UID uid)
{
  _model->removeHook(uid);
}

void HooksWidget::setHookNote(vantu::UID uid, const QString& note)
{
  _model->setNote(uid, note);
}

void HooksWidget::clear()
{
  // The stop is separate from the rows: the answer buttons and the locked uid stay as they are
  // until onBreakpointUnlocked.
  _model->removeRows(0, _model->rowCount());
}

void HooksWidget::onBreakpointReached(vantu::UID uid)
{
  // The view moves when the executor stops somewhere new, not again while it waits there.
  const bool newStop = locked_breakpoint_ != uid;
  _model->markWaiting(uid);
  ui->breakpointButtonsFrame->setEnabled(true);
  // Overwrites the uid that newStop was compared with, so the comparison has to come earlier.
  // Reports of 7, 7 and 9 give a new stop for the first and the third.
  locked_breakpoint_ = uid;
  if (newStop && ui->buttonAutoZoom->isChecked())
  {
    emit focusOnNodeRequested(uid);
  }
}

void HooksWidget::onBreakpointUnlocked()
{
  _model->clearMarks();
  ui->breakpointButtonsFrame->setEnabled(false);
  // With no uid held, the next report counts as a new stop even for the same node.
  locked_breakpoint_.reset();
}

void HooksWidget::answer(BT::NodeStatus status)
{
  // Without a stop there is no uid to answer for, and nothing is sent.
  if (locked_breakpoint_)
  {
    emit breakpointButtonPushed(*locked_breakpoint_, status);
  }
}

void HooksWidget::on_tableView_doubleClicked(const QModelIndex& index)
{
  if (index.isValid())
  {
    emit focusOnNodeRequested(_model->uidAt(index.row()));
  }
}

void HooksWidget::on_buttonRemoveSelection_clicked()
{
  const QModelIndexList rows = ui->tableView->selectionModel()->selectedRows();
  if (!rows.isEmpty())
  {
    // One request per click, for the first selected row; the row itself stays until removeHook is
    // called.
    emit removeHookRequested(_model->uidAt(rows.first().row()));
  }
}

void HooksWidget::on_buttonRemoveAll_clicked()
{
  emit removeAllHooksRequested();
}

void HooksWidget::on_buttonLoadHooks_clicked()
{
  const QString path = LoadFileDialog(this, tr("Load Hooks"), kHooksFilter, kHooksDirKey);
  if (!path.isEmpty())
  {
    emit loadHooksRequest(path);
  }
}

void HooksWidget::on_buttonSaveHooks_clicked()
{
  const QString path = SaveFileDialog(this, tr("Save Hooks"), kHooksFilter, kHooksDirKey, "bthooks");
  if (!path.isEmpty())
  {
    emit saveHooksRequest(path);
  }
}
