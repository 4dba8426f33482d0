#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <functional>
#include <memory>
#include <utility>

namespace test_support
{
// One request as it reached the recorder.
struct RecordedRequest
{
  QByteArray method;
  QByteArray target;  // path and query
  QList<std::pair<QByteArray, QByteArray>> headers;  // in the order sent
  QByteArray body;

  QByteArray header(const QByteArray& name) const
  {
    for (const auto& [key, value] : headers)
    {
      if (key.compare(name, Qt::CaseInsensitive) == 0)
      {
        return value;
      }
    }
    return {};
  }
};

// A small HTTP/1.1 server on 127.0.0.1 that records every request and answers each path as told
// (200 with an empty body by default).
class HttpRecorder
{
public:
  struct Answer
  {
    int status = 200;
    QByteArray body;
  };

  HttpRecorder()
  {
    _server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&_server, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = _server.nextPendingConnection())
      {
        ++connections;
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
          *buffer += socket->readAll();
          serve(*socket, *buffer);
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }

  QString base() const { return QString("http://127.0.0.1:%1").arg(_server.serverPort()); }
  quint16 port() const { return _server.serverPort(); }

  void answer(const QByteArray& target, Answer answer) { _answers[target] = std::move(answer); }

  bool waitForRequests(qsizetype count, int timeoutMs = 15000)
  {
    return QTest::qWaitFor([&] { return requests.size() >= count; }, timeoutMs);
  }

  QList<QByteArray> targets() const
  {
    QList<QByteArray> list;
    for (const RecordedRequest& request : requests)
    {
      list.append(request.method + " " + request.target);
    }
    return list;
  }

  QList<RecordedRequest> requests;
  int connections = 0;
  // Runs when a request has arrived, before it is answered.
  std::function<void(const RecordedRequest&)> onRequest;

private:
  void serve(QTcpSocket& socket, QByteArray& buffer)
  {
    for (;;)
    {
      const qsizetype end = buffer.indexOf("\r\n\r\n");
      if (end < 0)
      {
        return;
      }
      const QList<QByteArray> lines = buffer.left(end).split('\n');
      RecordedRequest request;
      const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
      request.method = first.value(0);
      request.target = first.value(1);
      qsizetype length = 0;
      for (qsizetype i = 1; i < lines.size(); ++i)
      {
        const qsizetype colon = lines[i].indexOf(':');
        const QByteArray name = lines[i].left(colon).trimmed();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
        {
          length = value.toLongLong();
        }
      }
      if (buffer.size() < end + 4 + length)
      {
        return;
      }
      request.body = buffer.mid(end + 4, length);
      buffer.remove(0, end + 4 + length);
      requests.append(request);
      if (onRequest)
      {
        onRequest(request);
      }
      const Answer reply = _answers.value(request.target);
      socket.write(QByteArray("HTTP/1.1 ") + QByteArray::number(reply.status) + " Answer\r\nContent-Length: " +
                   QByteArray::number(reply.body.size()) + "\r\nContent-Type: text/plain\r\n\r\n" + reply.body);
    }
  }

  QTcpServer _server;
  QMap<QByteArray, Answer> _answers;
};
}  // namespace test_support
