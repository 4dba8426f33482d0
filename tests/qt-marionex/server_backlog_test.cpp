#include <marionex/server.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <gtest/gtest.h>

#include "qt_printers.h"
#include "server_fixture.h"

#include <optional>

namespace
{

// A test tool that connects, then stops reading, as a hung one does: the server's replies pile
// up in front of it. It speaks the protocol itself, so that nothing reads for it.
class StalledClient
{
public:
  bool open(quint16 port)
  {
    socket_.connectToHost(QHostAddress::LocalHost, port);
    socket_.write(QByteArray("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                             "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n"));
    QByteArray answer;
    (void)QTest::qWaitFor([&] {
      answer += socket_.readAll();
      return answer.contains("\r\n\r\n");
    }, server_test::kWaitMs);
    // From now on no more than a byte is taken off the connection.
    socket_.setReadBufferSize(1);
    return answer.startsWith("HTTP/1.1 101");
  }

  // One short text frame, masked as a client's must be.
  void send(const QJsonObject& message)
  {
    const QByteArray payload = server_test::compact(message).toUtf8();
    Q_ASSERT(payload.size() < 126);
    QByteArray frame(1, char(0x81));
    frame.append(char(0x80 | payload.size()));
    const quint32 key = QRandomGenerator::global()->generate();
    const QByteArray mask(reinterpret_cast<const char*>(&key), 4);
    frame.append(mask);
    for (qsizetype i = 0; i < payload.size(); ++i)
    {
      frame.append(char(payload[i] ^ mask[i % 4]));
    }
    socket_.write(frame);
  }

  // Reads on until the server's close frame: its close code, or none when the connection ends
  // without one.
  std::optional<int> readToClose()
  {
    socket_.setReadBufferSize(0);
    QByteArray data;
    std::optional<int> code;
    // Read as fast as the server writes, without the pauses of qWaitFor: the server drops a
    // client that has not read up to its close within a second, which a loaded machine reaches.
    QTimer wake;
    wake.start(10);
    const QDeadlineTimer deadline(server_test::kWaitMs);
    while (!deadline.hasExpired())
    {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      data += socket_.readAll();
      code = closeCodeIn(data);
      if (code || socket_.state() == QAbstractSocket::UnconnectedState)
      {
        break;
      }
    }
    return code;
  }

  QTcpSocket& socket() { return socket_; }

private:
  // The frames a server sends are unmasked: a head of two bytes, then a length of 2 or 8 bytes
  // when the first length says 126 or 127.
  static std::optional<int> closeCodeIn(const QByteArray& data)
  {
    qsizetype at = 0;
    while (at + 2 <= data.size())
    {
      const int opcode = data[at] & 0x0f;
      quint64 length = static_cast<quint8>(data[at + 1]) & 0x7f;
      qsizetype head = 2;
      if (length >= 126)
      {
        head += length == 126 ? 2 : 8;
        if (at + head > data.size())
        {
          return std::nullopt;
        }
        length = length == 126 ? qFromBigEndian<quint16>(data.constData() + at + 2)
                               : qFromBigEndian<quint64>(data.constData() + at + 2);
      }
      if (at + head + static_cast<qsizetype>(length) > data.size())
      {
        return std::nullopt;
      }
      if (opcode == 0x8)
      {
        return qFromBigEndian<quint16>(data.constData() + at + head);
      }
      at += head + static_cast<qsizetype>(length);
    }
    return std::nullopt;
  }

  QTcpSocket socket_;
};

// Every warning written while it lives.
class Warnings
{
public:
  Warnings() : previous_(qInstallMessageHandler(&Warnings::keep)) { sink() = &texts; }
  ~Warnings() { qInstallMessageHandler(previous_); }

  QStringList texts;

private:
  static QStringList*& sink()
  {
    static QStringList* current = nullptr;
    return current;
  }
  static void keep(QtMsgType type, const QMessageLogContext&, const QString& text)
  {
    if (type == QtWarningMsg)
    {
      sink()->append(text);
    }
  }

  QtMessageHandler previous_;
};

// A server whose "blob" command answers half a megabyte, with room for half a megabyte of
// replies unread per client.
class BacklogTest : public server_test::ServerTest
{
protected:
  void SetUp() override
  {
    ServerTest::SetUp();
    server_->registerCommand("blob", [](const QJsonObject&) {
      return QJsonObject{{"text", QString(512 * 1024, QChar(u'x'))}};
    });
    server_->setClientBacklogLimit(512 * 1024);
  }

  // A stalled client asks for more blobs than it can be sent and waits until the server gives
  // up on it; its id.
  QString stall(StalledClient& stalled, const Warnings& warnings)
  {
    QSignalSpy connectedClients(server_.get(), &marionex::Server::clientConnected);
    EXPECT_TRUE(stalled.open(server_->port()));
    EXPECT_TRUE(connectedClients.count() == 1 || connectedClients.wait(server_test::kWaitMs));
    for (int i = 0; i < 40; ++i)
    {
      stalled.send(server_test::command(QString::number(i), "blob"));
    }
    EXPECT_TRUE(QTest::qWaitFor([&warnings] { return !warnings.texts.isEmpty(); }, server_test::kWaitMs));
    return connectedClients.value(0).value(0).toString();
  }
};

}  // namespace

TEST_F(BacklogTest, AClientThatStopsReadingIsClosedAndWhatWaitsForItDropped)
{
  EXPECT_EQ(marionex::Server().clientBacklogLimit(), qint64{64} << 20);
  auto reading = connected();
  Warnings warnings;
  StalledClient stalled;
  QSignalSpy gone(server_.get(), &marionex::Server::clientDisconnected);
  const QString id = stall(stalled, warnings);
  ASSERT_EQ(warnings.texts, QStringList{QString("Marionex: Closing client \"%1\" with more than 524288 bytes unread").arg(id)});

  EXPECT_EQ(reading->request(server_test::command("r", "echo", {{"still", true}})).value("result"),
            (QJsonObject{{"still", true}}))
      << "other clients are still answered";
  // Although it reads nothing, the client is let go, and with it what was queued for it.
  ASSERT_TRUE(gone.count() == 1 || gone.wait(server_test::kWaitMs));
  EXPECT_EQ(gone.first().first().toString(), id);
  EXPECT_EQ(warnings.texts.size(), 1) << "one line for the client, however much more was for it";
}

TEST_F(BacklogTest, AClientThatReadsOnAfterwardsFindsThePolicyCloseCode)
{
  Warnings warnings;
  StalledClient stalled;
  stall(stalled, warnings);
  ASSERT_EQ(warnings.texts.size(), 1);
  EXPECT_EQ(stalled.readToClose(), std::optional<int>(1008));
}
