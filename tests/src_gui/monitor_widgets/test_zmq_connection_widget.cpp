/*
 * Drives the connection panel through its child widgets, found by object name, and checks the
 * button, the two fields, the status label and the stored settings. The fixture joins one client
 * to a panel built from cleared settings; a click on the button starts an attempt, and the outcome
 * is awaited in the event loop. A fake executor answers where a connection has to succeed, while
 * an unusable host or an unused port gives the two kinds of failure. The last test runs a panel
 * that has no client.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <memory>

#include "../message_capture.h"
#include "fake_executor.h"
#include "monitor/widgets/zmq_connection_widget.h"
#include "monitor/zmq_communication_manager.h"

namespace
{

class ConnectionPanelTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Without this, an address stored by an earlier test would replace the localhost and 5555 that
    // the first test expects.
    QSettings().clear();
    build();
  }

  // Can be called again within a test to get a panel that reads the settings as they are now. The
  // child pointers are looked up anew each time, because the old ones die with the panel they
  // belonged to.
  void build()
  {
    panel = std::make_unique<ZMQConnectionWidget>();
    panel->setManager(&client);
    button = panel->findChild<QPushButton*>("buttonConnect");
    host = panel->findChild<QLineEdit*>("lineEditHost");
    port = panel->findChild<QLineEdit*>("lineEditPort");
    status = panel->findChild<QLabel*>("labelConnectionStatus");
  }

  // Declared before the panel, so it is destroyed after it: the panel holds a pointer to this
  // client.
  ZMQCommunicationManager client;
  std::unique_ptr<ZMQConnectionWidget> panel;
  QPushButton* button = nullptr;
  QLineEdit* host = nullptr;
  QLineEdit* port = nullptr;
  QLabel* status = nullptr;
};

TEST_F(ConnectionPanelTest, ConnectNeedsAHostAndAPortWhoseNextPortExists)
{
  EXPECT_EQ(host->text(), "localhost");
  EXPECT_EQ(port->text(), "5555");
  EXPECT_EQ(status->text(), "Disconnected.");
  EXPECT_TRUE(button->isEnabled());

  struct Case
  {
    const char* host;
    const char* port;
    bool enabled;
  };
  // The accepted ports run from 50 to 65534. 65535 is a valid port itself, but is refused since
  // 65536 does not exist.
  const Case cases[] = {
    {"localhost", "49", false},  {"localhost", "", false},     {"localhost", "50", true},
    {"localhost", "65534", true}, {"localhost", "65535", false}, {"localhost", "99999", false},
    {"", "5555", false},          {"10.0.0.2", "6000", true},
  };
  for (const Case& c : cases)
  {
    host->setText(c.host);
    port->setText(c.port);
    EXPECT_EQ(button->isEnabled(), c.enabled) << c.host << ":" << c.port;
  }

  port->clear();
  // Typed key by key, since the limit on digits concerns what a user enters; setText above is free
  // to put in an unacceptable port.
  QTest::keyClicks(port, "123456");
  EXPECT_EQ(port->text(), "12345") << "a sixth digit is refused";
}

TEST_F(ConnectionPanelTest, StoredPortThatIsNotAcceptableLeavesConnectDisabled)
{
  QSettings().setValue("ZMQConnectionWidget::port", "70000");
  // The panel from SetUp was built before the port was stored, so only a new one shows it.
  build();
  EXPECT_EQ(port->text(), "70000");
  EXPECT_FALSE(button->isEnabled());
}

TEST_F(ConnectionPanelTest, ConnectingAnimatesThenConnectsAndStoresTheAddress)
{
  FakeExecutor fake;
  fake.setTreeXml("<root BRNCR_format=\"4\"/>");
  // A slow first reply (within the reply time-out) leaves time for the animation.
  fake.setHandler('T', [&fake](const FakeExecutor::Request& request) {
    FakeExecutor::Reply reply = fake.defaultReply(request);
    reply.delay = std::chrono::milliseconds(350);
    return reply;
  });
  host->setText("127.0.0.1");
  port->setText(QString::number(fake.port()));

  button->click();
  EXPECT_TRUE(button->isChecked());
  EXPECT_EQ(button->text(), "Disconnect");
  EXPECT_EQ(button->toolTip(), "Disconnect");
  EXPECT_TRUE(host->isReadOnly());
  EXPECT_TRUE(port->isReadOnly());

  // With a tick every 150 ms, the reply held for 350 ms leaves room for about two steps before the
  // label changes to "Connected."
  ASSERT_TRUE(QTest::qWaitFor([&] { return status->text().startsWith("Connecting"); }, 5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return status->text() == "Connected."; }, 10000));
  const QSettings settings;
  EXPECT_EQ(settings.value("ZMQConnectionWidget::host").toString(), "127.0.0.1");
  EXPECT_EQ(settings.value("ZMQConnectionWidget::port").toString(), QString::number(fake.port()));

  panel->stop();
  EXPECT_FALSE(button->isChecked());
  EXPECT_EQ(button->text(), "Connect");
  EXPECT_EQ(button->toolTip(), "Connect");
  EXPECT_FALSE(host->isReadOnly());
  EXPECT_FALSE(client.isConnected());
  // The button and the client are checked right after stop(), but the label is given time to
  // follow through the event loop.
  EXPECT_TRUE(QTest::qWaitFor([&] { return status->text() == "Disconnected."; }, 5000));
}

TEST_F(ConnectionPanelTest, EachAnimationStepAddsADotUpToThree)
{
  auto* timer = panel->findChild<QTimer*>("connectingTimer");
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->interval(), 150);
  // The step counter is shared by all panels and kept between attempts: follow it from here.
  QMetaObject::invokeMethod(timer, "timeout");
  // Emitting the signal once has put the label into its animated form, so the length beyond
  // "Connecting" is the current number of dots. From 3 dots the next step gives (3 + 1) % 4 = 0,
  // the bare word; five steps therefore pass the wrap wherever the count starts.
  qsizetype dots = status->text().size() - QString("Connecting").size();
  for (int step = 0; step < 5; ++step)
  {
    QMetaObject::invokeMethod(timer, "timeout");
    dots = (dots + 1) % 4;
    EXPECT_EQ(status->text(), "Connecting" + QString(dots, '.'));
    EXPECT_TRUE(status->toolTip().isEmpty());
  }
}

TEST_F(ConnectionPanelTest, FailureWithoutRetryIsShownAndTheButtonStaysPressed)
{
  // Has to exist before the click, so that the messages of the attempt are captured.
  MessageCapture log;
  host->setText("no such host");
  button->click();
  ASSERT_TRUE(QTest::qWaitFor(
    [] {
      for (const MessageCapture::Message& message : MessageCapture::messages())
      {
        if (message.text.contains("[headless]") && message.text.contains("Disconnected"))
        {
          return true;
        }
      }
      return false;
    },
    5000));
  EXPECT_TRUE(button->isChecked());
  EXPECT_EQ(button->text(), "Disconnect");
  EXPECT_TRUE(host->isReadOnly());
}

TEST_F(ConnectionPanelTest, FailureWithRetryOnlyReachesTheLog)
{
  MessageCapture log;
  // Nothing listens there: the tree fetch times out and the client tries again.
  client.setTimeout(100);
  host->setText("127.0.0.1");
  port->setText(QString::number(FakeExecutor::unusedPort()));
  button->click();
  ASSERT_TRUE(QTest::qWaitFor(
    [] {
      for (const MessageCapture::Message& message : MessageCapture::messages())
      {
        if (message.type == QtWarningMsg && message.text.startsWith("Disconnected with error: ") &&
            message.text.endsWith(",\n Reconnecting..."))
        {
          return true;
        }
      }
      return false;
    },
    10000));
  // Looked at once the reconnect warning has arrived, so the failed attempt has had its chance to
  // raise a "[headless]" message.
  for (const MessageCapture::Message& message : MessageCapture::messages())
  {
    EXPECT_FALSE(message.text.contains("[headless]")) << message.text.toStdString();
  }
  EXPECT_TRUE(button->isChecked());
  // The button is still pressed and the client still retrying; this ends the attempts before the
  // fixture is torn down.
  panel->stop();
}

TEST(ConnectionPanel, WithoutAClientTheButtonOnlyToggles)
{
  ZMQConnectionWidget panel;
  auto* button = panel.findChild<QPushButton*>("buttonConnect");
  button->click();
  EXPECT_TRUE(button->isChecked());
  EXPECT_EQ(button->text(), "Disconnect");
  // Unlike an attempt with a client, the press leaves the address editable and the status
  // unchanged.
  EXPECT_FALSE(panel.findChild<QLineEdit*>("lineEditHost")->isReadOnly());
  EXPECT_EQ(panel.findChild<QLabel*>("labelConnectionStatus")->text(), "Disconnected.");
  panel.stop();
  EXPECT_FALSE(button->isChecked());
}

}  // namespace
