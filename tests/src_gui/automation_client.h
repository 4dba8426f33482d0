#pragma once

#include <QAbstractSocket>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <memory>

namespace test_support
{
// A test tool's side of the automation protocol: one real WebSocket connection to 127.0.0.1
// that sends a command and waits for the answer that carries its id.
class AutomationClient
{
public:
  AutomationClient() : _socket(std::make_unique<QWebSocket>())
  {
    QObject::connect(_socket.get(), &QWebSocket::textMessageReceived, [this](const QString& text) {
      _arrivedNs = _clock.nsecsElapsed();
      _received.append(QJsonDocument::fromJson(text.toUtf8()).object());
    });
    _clock.start();
  }

  bool open(quint16 port, int timeoutMs = 5000)
  {
    bool connected = false;
    QObject::connect(_socket.get(), &QWebSocket::connected, [&connected] { connected = true; });
    _socket->open(QUrl(QString("ws://127.0.0.1:%1/").arg(port)));
    (void)waitFor([&] { return connected || _socket->state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
    QObject::disconnect(_socket.get(), &QWebSocket::connected, nullptr, nullptr);
    return connected;
  }

  bool isOpen() const { return _socket->state() == QAbstractSocket::ConnectedState; }

  // Nanoseconds on the client's clock, which started with the client, at which the last message
  // had arrived whole, before it was parsed.
  qint64 lastArrivalNs() const { return _arrivedNs; }
  qint64 nowNs() const { return _clock.nsecsElapsed(); }

  // The whole response envelope; empty when none came in time.
  QJsonObject request(const QString& command, const QJsonObject& params = {}, int timeoutMs = 10000)
  {
    return answer(send(command, params), timeoutMs);
  }

  // Sends a command without waiting for its answer, for one that waits on something the test
  // does meanwhile (a modal dialog answered from another connection); gives the command's id.
  QString send(const QString& command, const QJsonObject& params = {})
  {
    const QString id = QString("c%1").arg(++_lastId);
    const QJsonObject message{{"type", "command"}, {"id", id}, {"command", command}, {"params", params}};
    _socket->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    return id;
  }

  // The response envelope of the command sent with that id; empty when none came in time.
  QJsonObject answer(const QString& id, int timeoutMs = 10000)
  {
    QJsonObject envelope;
    (void)waitFor(
        [&] {
          for (qsizetype i = 0; i < _received.size(); ++i)
          {
            if (_received.at(i).value("id").toString() == id)
            {
              envelope = _received.takeAt(i);
              return true;
            }
          }
          return false;
        },
        timeoutMs);
    return envelope;
  }

  // The "result" of a command that must succeed; a failure is reported and gives an empty object.
  QJsonObject result(const QString& command, const QJsonObject& params = {})
  {
    const QJsonObject answer = request(command, params);
    EXPECT_TRUE(answer.value("success").toBool())
        << command.toStdString() << ": " << QJsonDocument(answer).toJson().toStdString();
    return answer.value("result").toObject();
  }

  // The failure text of a command that must fail.
  QString failure(const QString& command, const QJsonObject& params = {})
  {
    const QJsonObject answer = request(command, params);
    EXPECT_FALSE(answer.value("success").toBool(true))
        << command.toStdString() << ": " << QJsonDocument(answer).toJson().toStdString();
    return answer.value("error").toObject().value("message").toString();
  }

private:
  // Woken by whatever arrives, as a client's own event loop is; QTest::qWaitFor sleeps 10 ms
  // between passes, and a long reply would come in one socket read per pass.
  template <typename Predicate>
  static bool waitFor(Predicate predicate, int timeoutMs)
  {
    const QDeadlineTimer deadline(timeoutMs);
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(timeoutMs);
    while (!predicate())
    {
      if (deadline.hasExpired())
      {
        return false;
      }
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
  }

  std::unique_ptr<QWebSocket> _socket;
  QList<QJsonObject> _received;
  int _lastId = 0;
  QElapsedTimer _clock;
  qint64 _arrivedNs = 0;
};
}  // namespace test_support
