#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

class ZMQCommunicationManager;

namespace Ui
{
class ZMQConnectionWidget;
}

// Where the user enters the executor's host and port, connects and disconnects, and sees the
// connection's status. It drives the monitor's client and follows its signals; the Connect
// button stays pressed while the client retries, until the user or `stop` releases it.
class ZMQConnectionWidget : public QWidget
{
  Q_OBJECT

public:
  explicit ZMQConnectionWidget(QWidget* parent = nullptr);
  ~ZMQConnectionWidget() override;

  // Not owned; without one the button toggles and nothing is sent.
  void setManager(ZMQCommunicationManager* manager);
  // As if the user released the Connect button.
  void stop();
  void updateStatus(const QString& status, const QString& error);
  void lockInput(bool lock);
  void updateConnectValidation();

public slots:
  void on_buttonConnect_clicked(bool checked);
  void on_buttonConnect_toggled(bool checked);
  void on_lineEditPort_textChanged(const QString& text);
  void on_lineEditHost_textChanged(const QString& text);

private:
  void showConnectingStep();
  void onConnected();
  void onDisconnected();
  void onConnectionFailed(const QString& error, bool reconnect);

  Ui::ZMQConnectionWidget* ui;
  QTimer _connecting_timer;
  ZMQCommunicationManager* _manager = nullptr;
};
