#pragma once

#include <QString>

class QObject;
class QTcpSocket;
class QWebSocket;

namespace marionex
{

// The connection under `socket` among the objects that `owner` holds, told by both its ends;
// none when there is no such connection.
QTcpSocket* transportOf(const QObject& owner, const QWebSocket& socket);

// Writes a text of more than 65,535 bytes into `transport` as one final, unmasked text frame, the
// frame a server's WebSocket sends for it, handing the connection the UTF-8 bytes without a
// further copy.
void writeLongTextFrame(QTcpSocket& transport, const QString& text);

}  // namespace marionex
