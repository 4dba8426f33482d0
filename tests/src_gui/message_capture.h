#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <mutex>

// Records the Qt messages sent while it lives, instead of printing them. Worker threads may
// log too; read the list once they have ended.
class MessageCapture
{
public:
  struct Message
  {
    QtMsgType type;
    QString text;
  };

  MessageCapture() : _previous(qInstallMessageHandler(&MessageCapture::record))
  {
    messages().clear();
  }
  ~MessageCapture()
  {
    qInstallMessageHandler(_previous);
  }
  MessageCapture(const MessageCapture&) = delete;
  MessageCapture& operator=(const MessageCapture&) = delete;

  static QList<Message>& messages()
  {
    static QList<Message> recorded;
    return recorded;
  }

private:
  static void record(QtMsgType type, const QMessageLogContext&, const QString& text)
  {
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    messages().append({type, text});
  }

  QtMessageHandler _previous;
};
