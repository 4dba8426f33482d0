#include "text_frame.h"

#include <QByteArray>
#include <QTcpSocket>
#include <QWebSocket>

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace marionex
{
namespace
{

// Enough units for a piece to be worth a thread of its own, and a bound on the threads.
constexpr qsizetype kPieceUnits = qsizetype{256} << 10;
constexpr qsizetype kMostPieces = 8;

// The text's UTF-8 bytes in consecutive pieces, encoded side by side on several threads: one
// thread takes a tenth of a second for a whole-UI tree. No piece ends inside a surrogate pair.
std::vector<QByteArray> utf8Pieces(QStringView text)
{
  const qsizetype count = std::clamp(text.size() / kPieceUnits, qsizetype{1}, kMostPieces);
  std::vector<QStringView> views;
  qsizetype start = 0;
  for (qsizetype i = 1; i <= count; ++i)
  {
    qsizetype end = i == count ? text.size() : text.size() * i / count;
    if (end < text.size() && text[end].isLowSurrogate() && text[end - 1].isHighSurrogate())
    {
      ++end;
    }
    views.push_back(text.sliced(start, end - start));
    start = end;
  }
  std::vector<QByteArray> pieces(views.size());
  {
    std::vector<std::jthread> workers;
    for (std::size_t i = 1; i < views.size(); ++i)
    {
      try
      {
        workers.emplace_back([&pieces, &views, i] { pieces[i] = views[i].toUtf8(); });
      }
      catch (const std::system_error&)
      {
        // No thread to be had: this piece is encoded here, as the first one is.
        pieces[i] = views[i].toUtf8();
      }
    }
    pieces[0] = views[0].toUtf8();
  }
  return pieces;
}

}  // namespace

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
  const std::vector<QByteArray> pieces = utf8Pieces(text);
  quint64 length = 0;
  for (const QByteArray& piece : pieces)
  {
    length += static_cast<quint64>(piece.size());
  }
  // FIN with the text opcode, then the length in its eight-byte form, most significant first.
  QByteArray head(1, char(0x81));
  head.append(char(127));
  for (int byte = 7; byte >= 0; --byte)
  {
    head.append(char((length >> (8 * byte)) & 0xff));
  }
  transport.write(head);
  for (const QByteArray& piece : pieces)
  {
    transport.write(piece);
  }
}

}  // namespace marionex
