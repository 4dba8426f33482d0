#include "text_frame.h"

#include <QByteArray>
#include <QTcpSocket>
#include <QWebSocket>

namespace marionex
{

QTcpSocket* transportOf(const QObject& owner, const QWebSocket& socket)
{
  for (QTcpSocket* candidate : owner.findChildren<QTcpSocket*>())
  {
    if (candidate->state() == QAbstractSocket::ConnectedState && candidate->localPort() == socket.localPort() &&
        candidate->peerPort() == socket.peerPort() && candidate->localAddress() == socket.localAddress() &&
        candidate->peerAddress() == socket.peerAddress())
    {
      return candidate;
    }
  }
  return nullptr;
}

void writeLongTextFrame(QTcpSocket& transport, const QString& text)
{
  const QByteArray payload = text.toUtf8();
  // FIN with the text opcode, then the length in its eight-byte form, most significant first.
  QByteArray head(1, char(0x81));
  head.append(char(127));
  const auto length = static_cast<quint64>(payload.size());
  for (int byte = 7; byte >= 0; --byte)
  {
    head.append(char((length >> (8 * byte)) & 0xff));
  }
  transport.write(head);
  transport.write(payload);
}

}  // namespace marionex
