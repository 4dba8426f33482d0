/*
 * Turns presses of the Connect button into calls on the manager, and the manager's signals into
 * the status text. Host and port are read from the settings at construction and written back once
 * a connection succeeds. A press locks both fields and starts the attempt; the timer then animates
 * the status until the manager reports connected or disconnected. Retries leave the fields locked,
 * since releasing the button is what unlocks them.
 */
#include "monitor/widgets/zmq_connection_widget.h"

#include <QDebug>
#include <QIntValidator>
#include <QSettings>

#include <utility>

#include "monitor/zmq_communication_manager.h"
#include "ui_zmq_connection_widget.h"
#include "utils/message_box.h"

namespace
{
const char* const kHostKey = "ZMQConnectionWidget::host";
const char* const kPortKey = "ZMQConnectionWidget::port";
constexpr int kConnectingStepMs = 150;
// Breakpoint notices come on the next port, so it must exist too.
constexpr int kLowestPort = 50;
// The notices of a connection to 65534 come on 65535, the highest TCP port.
constexpr int kHighestPort = 65534;

// Shared by every panel and kept between attempts: 1, 2, 3, 0, 1, ...
int connectingStep = 0;
}  // namespace

ZMQConnectionWidget::ZMQConnectionWidget(QWidget* parent)
  : QWidget(parent)
  , ui(new Ui::ZMQConnectionWidget)
  , _connecting_timer(this)
{
  ui->setupUi(this);
  // The field owns the validator. It limits typing but not setText: a stored 70000 would still be
  // shown, and updateConnectValidation would then keep the button disabled.
  ui->lineEditPort->setValidator(new QIntValidator(kLowestPort, kHighestPort, ui->lineEditPort));
  const QSettings settings;
  ui->lineEditHost->setText(settings.value(kHostKey, "localhost").toString());
  ui->lineEditPort->setText(settings.value(kPortKey, "5555").toString());
  // An unchanged (empty) text would not have announced itself.
  updateConnectValidation();

  _connecting_timer.setObjectName("connectingTimer");
  _connecting_timer.setInterval(kConnectingStepMs);
  connect(&_connecting_timer, &QTimer::timeout, this, &ZMQConnectionWidget::showConnectingStep);
  updateStatus("Disconnected.", QString());
}

ZMQConnectionWidget::~ZMQConnectionWidget()
{
  delete ui;
}

void ZMQConnectionWidget::setManager(ZMQCommunicationManager* manager)
{
  _manager = manager;
  // The signal comes with each attempt, retries included, so the animation starts again after
  // onDisconnected has stopped it.
  connect(manager, &ZMQCommunicationManager::connectionStarted, this, [this] { _connecting_timer.start(); });
  connect(manager, &ZMQCommunicationManager::connected, this, &ZMQConnectionWidget::onConnected);
  connect(manager, &ZMQCommunicationManager::disconnected, this, &ZMQConnectionWidget::onDisconnected);
  connect(manager, &ZMQCommunicationManager::connectionFailed, this, &ZMQConnectionWidget::onConnectionFailed);
}

void ZMQConnectionWidget::stop()
{
  // setChecked emits toggled but not clicked, so the click handler has to be called by hand to
  // unlock the fields and disconnect.
  ui->buttonConnect->setChecked(false);
  on_buttonConnect_clicked(false);
}

void ZMQConnectionWidget::updateStatus(const QString& status, const QString& error)
{
  ui->labelConnectionStatus->setText(status);
  ui->labelConnectionStatus->setToolTip(error);
}

void ZMQConnectionWidget::lockInput(bool lock)
{
  ui->lineEditHost->setReadOnly(lock);
  ui->lineEditPort->setReadOnly(lock);
}

void ZMQConnectionWidget::updateConnectValidation()
{
  ui->buttonConnect->setEnabled(ui->lineEditPort->hasAcceptableInput() && !ui->lineEditHost->text().isEmpty());
}

void ZMQConnectionWidget::on_buttonConnect_clicked(bool checked)
{
  if (_manager == nullptr)
  {
    return;
  }
  // After a real click the button already has this state; the line matters to direct callers such
  // as stop.
  ui->buttonConnect->setChecked(checked);
  lockInput(checked);
  if (checked)
  {
    ui->buttonConnect->setToolTip("Disconnect");
    // A click needs an enabled button, hence a port the validator accepted, so toInt yields 50 to
    // 65534 here.
    _manager->connect(ui->lineEditHost->text(), ui->lineEditPort->text().toInt());
  }
  else
  {
    ui->buttonConnect->setToolTip("Connect");
    _manager->disconnect();
  }
}

void ZMQConnectionWidget::on_buttonConnect_toggled(bool checked)
{
  ui->buttonConnect->setText(checked ? "Disconnect" : "Connect");
}

void ZMQConnectionWidget::on_lineEditPort_textChanged(const QString&)
{
  updateConnectValidation();
}

void ZMQConnectionWidget::on_lineEditHost_textChanged(const QString&)
{
  updateConnectValidation();
}

void ZMQConnectionWidget::showConnectingStep()
{
  connectingStep = (connectingStep + 1) % 4;
  // The QString constructor repeats the dot: step 3 shows "Connecting...", and step 0 shows the
  // bare word.
  updateStatus("Connecting" + QString(connectingStep, '.'), QString());
}

void ZMQConnectionWidget::onConnected()
{
  _connecting_timer.stop();
  updateStatus("Connected.", QString());
  // Written only when they changed: writing the settings file waits for the disk, and would
  // stall the window at every reconnect.
  QSettings settings;
  for (const auto& [key, value] : {std::pair{kHostKey, ui->lineEditHost->text()}, {kPortKey, ui->lineEditPort->text()}})
  {
    if (settings.value(key).toString() != value)
    {
      settings.setValue(key, value);
    }
  }
}

void ZMQConnectionWidget::onDisconnected()
{
  _connecting_timer.stop();
  updateStatus("Disconnected.", QString());
}

void ZMQConnectionWidget::onConnectionFailed(const QString& error, bool reconnect)
{
  if (reconnect)
  {
    // A retry follows by itself, so a line in the log is enough; a box would have to be dismissed
    // at each failed attempt.
    qWarning().noquote() << "Disconnected with error: " + error + ",\n Reconnecting...";
    return;
  }
  ShowWarning(this, "Disconnected", error, QMessageBox::Ok, QMessageBox::Ok);
}
