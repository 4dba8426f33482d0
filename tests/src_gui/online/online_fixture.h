#pragma once

#include <QSettings>
#include <QString>

#include <gtest/gtest.h>

#include "http_recorder.h"
#include "message_capture.h"

namespace test_support
{
// Fresh settings, no service named by the environment, a recorder to name instead, and the
// messages logged meanwhile.
class OnlineTest : public ::testing::Test
{
protected:
  OnlineTest()
  {
    for (const char* variable : {"VANTU2_UPDATE_FEED_URL", "VANTU2_REPORT_SERVICE_URL", "VANTU2_COUNTRY_LOOKUP_URL",
                                 "VANTU2_SERVICE_TOKEN", "VANTU2_SOURCE_PATH_PREFIX"})
    {
      qunsetenv(variable);
    }
    QSettings().clear();
  }
  ~OnlineTest() override { QSettings().clear(); }

  // Every address points at the recorder.
  void nameRecorderEverywhere()
  {
    QSettings settings;
    settings.setValue("Online::update_feed_url", recorder.base());
    settings.setValue("Online::report_service_url", recorder.base());
    settings.setValue("Online::country_lookup_url", recorder.base());
  }

  bool logged(const QString& text) const
  {
    for (const MessageCapture::Message& message : MessageCapture::messages())
    {
      if (message.text.contains(text))
      {
        return true;
      }
    }
    return false;
  }

  bool waitForLog(const QString& text, int timeoutMs = 15000)
  {
    return QTest::qWaitFor([&] { return logged(text); }, timeoutMs);
  }

  int countLogged(const QString& text) const
  {
    int count = 0;
    for (const MessageCapture::Message& message : MessageCapture::messages())
    {
      count += message.text.contains(text) ? 1 : 0;
    }
    return count;
  }

  MessageCapture capture;
  HttpRecorder recorder;
};
}  // namespace test_support
