#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// Records the Qt messages sent while it lives, instead of printing them.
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
    messages().append({type, text});
  }

  QtMessageHandler _previous;
};
