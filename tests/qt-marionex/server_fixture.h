/*
 * Gives server tests a started server on a free port and a real WebSocket client to talk to it. A
 * test obtains an open client from the fixture, sends JSON and waits in the Qt event loop, where
 * the server runs too, so one thread serves both ends. Replies pile up in the client in order of
 * arrival, and the waiting calls go by how many there are.
 */
#pragma once

#include <QAbstractSocket>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QSignalSpy>
#include <QString>
#include <QTest>
#include <QUrl>
#include <QWebSocket>

#include <marionex/server.h>

#include <gtest/gtest.h>

#include <memory>

// The test tool side of the automation protocol and a started server, shared by the server tests.
namespace server_test
{

// Upper bound for a wait, in milliseconds; waits end as soon as their condition holds.
constexpr int kWaitMs = 5000;

// Text that is not a JSON object gives an empty object, not an error.
inline QJsonObject parse(const QString& text)
{
  return QJsonDocument::fromJson(text.toUtf8()).object();
}

inline QString compact(const QJsonObject& json)
{
  return QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
}

// A test tool's connection: a real WebSocket client that collects every text message it gets.
class Client
{
public:
  explicit Client(const QString& origin = {}) : socket_(std::make_unique<QWebSocket>(origin))
  {
    // The handler captures this, so a Client must stay at its address; connected() hands it out in
    // a unique_ptr.
    QObject::connect(socket_.get(), &QWebSocket::textMessageReceived,
                     [this](const QString& text) { received_.append(parse(text)); });
  }

  bool open(const QUrl& url)
  {
    QSignalSpy connected(socket_.get(), &QWebSocket::connected);
    // The spy is in place before the connection starts. True means that the handshake completed,
    // even if the server closes the connection straight after.
    socket_->open(url);
    (void)QTest::qWaitFor(
        [&] { return connected.count() > 0 || socket_->state() == QAbstractSocket::UnconnectedState; }, kWaitMs);
    return connected.count() > 0;
  }

  // Waits until the server has closed the connection.
  bool waitClosed()
  {
    QSignalSpy disconnected(socket_.get(), &QWebSocket::disconnected);
    // The state is looked at first because the signal may have come before the spy existed.
    return socket_->state() == QAbstractSocket::UnconnectedState || disconnected.wait(kWaitMs);
  }

  void send(const QString& text) { socket_->sendTextMessage(text); }
  void send(const QJsonObject& json) { send(compact(json)); }

  // Counts from the first message ever received, not from this call, and returns fewer than count
  // after a timeout.
  QList<QJsonObject> receive(int count)
  {
    (void)QTest::qWaitFor([this, count] { return received_.size() >= count; }, kWaitMs);
    return received_.mid(0, count);
  }

  // Takes the next message to arrive as the answer without comparing ids, so no other reply may be
  // outstanding. A timeout gives an empty object.
  QJsonObject request(const QJsonObject& json)
  {
    const int before = static_cast<int>(received_.size());
    send(json);
    (void)QTest::qWaitFor([this, before] { return received_.size() > before; }, kWaitMs);
    return received_.size() > before ? received_.at(before) : QJsonObject();
  }

  QWebSocket& socket() { return *socket_; }
  QList<QJsonObject>& received() { return received_; }

private:
  std::unique_ptr<QWebSocket> socket_;
  QList<QJsonObject> received_;
};

inline QJsonObject command(const QString& id, const QString& name, const QJsonObject& params = {})
{
  return {{"type", "command"}, {"id", id}, {"command", name}, {"params", params}};
}

// A started server with two application commands: "echo" answers with its params, "count"
// counts its runs.
class ServerTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    server_ = std::make_unique<marionex::Server>();
    server_->registerCommand("echo", [](const QJsonObject& params) { return params; });
    server_->registerCommand("count", [this](const QJsonObject&) {
      ++counted_;
      return QJsonObject{{"counted", counted_}};
    });
    // Port 0 lets the system choose a free port. If the start fails, GoogleTest skips the test
    // body.
    ASSERT_TRUE(server_->start(0));
  }

  QUrl url(const QString& host = "127.0.0.1", const QString& query = {}) const
  {
    QUrl url(QString("ws://%1:%2/").arg(host).arg(server_->port()));
    if (!query.isEmpty())
    {
      url.setQuery(query);
    }
    return url;
  }

  std::unique_ptr<Client> connected()
  {
    auto client = std::make_unique<Client>();
    EXPECT_TRUE(client->open(url()));
    return client;
  }

  std::unique_ptr<marionex::Server> server_;
  int counted_ = 0;
};

}  // namespace server_test

using server_test::Client;
using server_test::command;
using server_test::compact;
using server_test::kWaitMs;
using server_test::ServerTest;
