// The server's side of command recording: the two record messages and their switches.
#include <marionex/server.h>

namespace marionex
{

// From here runCommand() passes each executed command and its response to the recorder;
// runTransaction() does not, so a transaction leaves no entry.
void Server::startRecording()
{
  recorder_->start();
  log("Recording started");
}

void Server::stopRecording()
{
  recorder_->stop();
  log("Recording stopped, actions recorded:", recorder_->actionCount());
}

void Server::handleRecordStart(QWebSocket* client, const QJsonObject& message)
{
  startRecording();
  sendReply(client, Response::ok(message.value(QLatin1String("id")).toString(),
                                 QJsonObject{{QLatin1String("recording"), true}}));
}

// The reply itself carries the recording, read only after the recorder has stopped. A missing id
// is answered as an empty string.
void Server::handleRecordStop(QWebSocket* client, const QJsonObject& message)
{
  stopRecording();
  sendReply(client, Response::ok(message.value(QLatin1String("id")).toString(), recorder_->getRecording()));
}

}  // namespace marionex
