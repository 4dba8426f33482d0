#pragma once

#include <QString>

class QWebSocket;

namespace marionex
{

// One admitted connection of the automation server.
struct ClientInfo
{
  QWebSocket* socket = nullptr;
  QString id;
  bool authenticated = false;
};

}  // namespace marionex
