/*
 * Covers the event side of the server: clients subscribe over a connection, and focus, property,
 * widget and command events come back as messages. The server tests send JSON through Client and
 * compare answers and event data; the EventBroadcaster tests call the class directly for filters
 * and recipients. Property changes are found by polling, so those tests wait for a first poll
 * before changing a value. To show that an event did not come, a test makes a round trip first,
 * since events precede later answers on a connection.
 */
#include <marionex/event_broadcaster.h>
#include <marionex/server.h>

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "fixture_windows.h"
#include "qt_printers.h"
#include "server_fixture.h"

#include <memory>

using namespace marionex;

namespace
{

// Builds a subscribe message. An Undefined argument leaves its key out entirely, which differs
// from sending null; the table below needs both missing and wrong values. The default id is the
// one that refused() expects.
QJsonObject subscribe(const QJsonValue& eventType, const QJsonValue& filter = QJsonValue::Undefined,
                      const QJsonValue& id = "s")
{
  QJsonObject message{{"type", "subscribe"}, {"id", id}};
  if (!eventType.isUndefined())
  {
    message.insert("event_type", eventType);
  }
  if (!filter.isUndefined())
  {
    message.insert("filter", filter);
  }
  return message;
}

// Without an event type the message ends all subscriptions of the client.
QJsonObject unsubscribe(const QJsonValue& eventType = QJsonValue::Undefined)
{
  QJsonObject message{{"type", "unsubscribe"}, {"id", "u"}};
  if (!eventType.isUndefined())
  {
    message.insert("event_type", eventType);
  }
  return message;
}

// The key is "subscribed" or "unsubscribed", the type the event type, or "all" when none was
// named.
QJsonObject succeeded(const QString& id, const QString& key, const QString& type)
{
  return {{"type", "response"}, {"id", id}, {"success", true}, {"result", QJsonObject{{key, type}}}};
}

QJsonObject refused(const QString& code, const QString& message)
{
  return {{"type", "response"}, {"id", "s"}, {"success", false},
          {"error", QJsonObject{{"code", code}, {"message", message}}}};
}

// The event messages of one type that a client got.
QList<QJsonObject> eventsOf(Client& client, const QString& eventType)
{
  QList<QJsonObject> events;
  for (const QJsonObject& message : client.received())
  {
    if (message.value("type") == "event" && message.value("event_type") == eventType)
    {
      events.append(message.value("data").toObject());
    }
  }
  return events;
}

// The server sends events before later answers on the same connection: once the answer to this
// command is in, every event raised before it is in too.
void roundTrip(Client& client)
{
  // The command itself raises a command_executed event while broadcasting is on, which the command
  // tests rely on.
  EXPECT_EQ(client.request(command("sync", "echo")).value("id"), "sync");
}

}  // namespace

TEST_F(ServerTest, AnswersSubscriptionMessages)
{
  auto client = connected();
  // The cases share one connection and run in order, so subscriptions pile up until the last case
  // ends them. A filter that is no object counts as no filter. For focus_changed the mere presence
  // of a property is refused, and a property_changed filter needs both target and property as
  // strings. Unsubscribing accepts an unknown type that subscribing refuses.
  const struct
  {
    const char* name;
    QJsonObject message;
    QJsonObject expected;
  } cases[] = {
      {"no type", subscribe(QJsonValue::Undefined), refused("MISSING_PARAM", "Missing event_type parameter")},
      {"empty type", subscribe(""), refused("MISSING_PARAM", "Missing event_type parameter")},
      {"number type", subscribe(3), refused("MISSING_PARAM", "Missing event_type parameter")},
      {"unknown type", subscribe("foo"), refused("INVALID_PARAMS", "Unsupported event_type: foo")},
      {"type in other case", subscribe("Focus_Changed"), refused("INVALID_PARAMS", "Unsupported event_type: Focus_Changed")},
      {"property on focus", subscribe("focus_changed", QJsonObject{{"property", "text"}}),
       refused("INVALID_PARAMS", "filter.property is only valid for property_changed subscriptions")},
      {"empty property on focus", subscribe("focus_changed", QJsonObject{{"target", "x"}, {"property", ""}}),
       refused("INVALID_PARAMS", "filter.property is only valid for property_changed subscriptions")},
      {"watch without property", subscribe("property_changed", QJsonObject{{"target", "@name:a"}}),
       refused("INVALID_PARAMS", "property_changed subscriptions require filter.target and filter.property")},
      {"watch with a number", subscribe("property_changed", QJsonObject{{"target", "@name:a"}, {"property", 1}}),
       refused("INVALID_PARAMS", "property_changed subscriptions require filter.target and filter.property")},
      {"watch without filter", subscribe("property_changed"), succeeded("s", "subscribed", "property_changed")},
      {"filter not an object", subscribe("focus_changed", "x"), succeeded("s", "subscribed", "focus_changed")},
      {"target filter", subscribe("widget_created", QJsonObject{{"target", "@class:QLabel"}}),
       succeeded("s", "subscribed", "widget_created")},
      {"number id", subscribe("command_executed", QJsonValue::Undefined, 9),
       succeeded("", "subscribed", "command_executed")},
      {"unsubscribe one", unsubscribe("focus_changed"), succeeded("u", "unsubscribed", "focus_changed")},
      {"unsubscribe unknown", unsubscribe("foo"), succeeded("u", "unsubscribed", "foo")},
      {"unsubscribe all", unsubscribe(), succeeded("u", "unsubscribed", "all")},
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(client->request(c.message), c.expected) << c.name;
  }
  // Refused messages are answered; they do not cost the client its connection.
  EXPECT_EQ(client->socket().state(), QAbstractSocket::ConnectedState);
}

TEST_F(ServerTest, SendsCommandEventsOnlyWhileBroadcastingIsOn)
{
  auto client = connected();
  auto other = connected();
  // Subscribing works while broadcasting is off, and the subscription takes effect once it is
  // turned on below.
  client->request(subscribe("command_executed"));
  EXPECT_FALSE(server_->isEventBroadcastingEnabled());
  // This echo would raise an event if broadcasting were on. With its answer in, the empty list
  // cannot be a matter of timing.
  roundTrip(*client);
  EXPECT_TRUE(eventsOf(*client, "command_executed").isEmpty()) << "broadcasting is off by default";

  server_->setEventBroadcastingEnabled(true);
  client->received().clear();
  other->request(command("o", "echo", {{"n", 1}}));
  // The first step succeeds and the second names an unknown command, so the transaction fails with
  // completed_steps 1 of 2.
  client->request(QJsonObject{{"transaction", true},
                              {"id", "t"},
                              {"steps", QJsonArray{QJsonObject{{"command", "count"}}, QJsonObject{{"command", "nope"}}}}});
  const QList<QJsonObject> events = eventsOf(*client, "command_executed");
  // One event for the other client's echo and one for the transaction as a whole; its steps raise
  // none of their own.
  ASSERT_EQ(events.size(), 2);
  QJsonObject single = events.at(0);
  // The duration varies from run to run: its type is checked and it is taken out, so that the rest
  // can be compared exactly.
  EXPECT_TRUE(single.take("duration_ms").isDouble());
  EXPECT_EQ(single, (QJsonObject{{"command", "echo"}, {"params", QJsonObject{{"n", 1}}}, {"success", true}}));
  EXPECT_EQ(events.at(1),
            (QJsonObject{{"command", "transaction"}, {"steps", 2}, {"success", false}, {"completed_steps", 1}}));
  EXPECT_TRUE(eventsOf(*other, "command_executed").isEmpty()) << "only subscribers get events";

  // The event of a command comes before its answer.
  client->received().clear();
  client->request(command("x", "count"));
  ASSERT_EQ(client->received().size(), 2);
  EXPECT_EQ(client->received().at(0).value("type"), "event");
  EXPECT_EQ(client->received().at(1).value("id"), "x");

  // Ends the subscription; the echo in the round trip would otherwise bring another event.
  client->request(unsubscribe());
  client->received().clear();
  roundTrip(*client);
  EXPECT_TRUE(eventsOf(*client, "command_executed").isEmpty());
}

TEST_F(ServerTest, ReportsFocusPropertyAndWidgetEventsOnceEvenAfterTrackingRestarts)
{
  QWidget window;
  window.setObjectName("eventWindow");
  auto* first = new QLineEdit(&window);
  first->setObjectName("firstEdit");
  auto* edit = new QLineEdit(&window);
  edit->setObjectName("nameEdit");
  auto* label = new QLabel("Ready", &window);
  label->setObjectName("statusLabel");
  auto* doomed = new QLabel(&window);
  doomed->setObjectName("doomed");
  window.setLayout(new QVBoxLayout);
  for (QWidget* child : {static_cast<QWidget*>(first), static_cast<QWidget*>(edit), static_cast<QWidget*>(label),
                         static_cast<QWidget*>(doomed)})
  {
    window.layout()->addWidget(child);
  }
  // Focus is given only within an active window, so activation comes before setFocus().
  ASSERT_TRUE(FixtureWindows::activate(&window));
  // Focus rests on firstEdit before tracking starts, so that the change below has a known old
  // widget and counts as a single event.
  first->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([first] { return first->hasFocus(); }));

  server_->setEventBroadcastingEnabled(true);
  auto client = connected();
  const QJsonObject labelText{{"target", "@name:statusLabel"}, {"property", "text"}};
  // Each subscription names a target, which keeps events from other widgets out of the counts
  // below.
  const auto subscribeAll = [&] {
    for (const QJsonObject& message :
         {subscribe("focus_changed", QJsonObject{{"target", "eventWindow"}}), subscribe("property_changed", labelText),
          subscribe("widget_destroyed", QJsonObject{{"target", "@name:doomed"}}),
          subscribe("widget_created", QJsonObject{{"target", "eventWindow"}})})
    {
      EXPECT_EQ(client->request(message).value("success"), true);
    }
  };
  // Tracking starts, stops with the last subscription and starts again.
  subscribeAll();
  // If stopping left something connected, the second start would connect it twice and events would
  // come in pairs. The sizes of 1 below would then fail.
  client->request(unsubscribe());
  subscribeAll();
  // The watch reads its baseline at its first poll.
  QTest::qWait(250);
  // Drops the answers and whatever came during setup, so that the counts start from here.
  client->received().clear();

  edit->setFocus();
  label->setText("Busy");
  // The label's change must be seen by a poll before the test goes on, as it is reported by
  // polling and not at the moment of setText().
  ASSERT_TRUE(QTest::qWaitFor([&] { return !eventsOf(*client, "property_changed").isEmpty(); }, kWaitMs));
  delete doomed;
  // The parent is given to the constructor, so the label joins the window before its own class is
  // complete and before it has its name.
  auto* created = new QLabel(&window);
  created->setObjectName("late");
  // Long enough for further polls, which must not report the change again.
  QTest::qWait(300);
  roundTrip(*client);

  const QList<QJsonObject> focus = eventsOf(*client, "focus_changed");
  // Covers the whole span since the log was cleared: the one move from firstEdit to nameEdit.
  ASSERT_EQ(focus.size(), 1);
  EXPECT_EQ(focus.at(0), (QJsonObject{{"oldPath", "eventWindow/firstEdit"},
                                      {"newPath", "eventWindow/nameEdit"},
                                      {"oldObjectName", "firstEdit"},
                                      {"newObjectName", "nameEdit"}}));
  // The old value comes from the baseline of the first poll. A single entry shows that later polls
  // compare with the new value.
  EXPECT_EQ(eventsOf(*client, "property_changed"),
            (QList<QJsonObject>{QJsonObject{{"path", "eventWindow/statusLabel"},
                                            {"objectName", "statusLabel"},
                                            {"class", "QLabel"},
                                            {"property", "text"},
                                            {"old", "Ready"},
                                            {"new", "Busy"}}}));
  // The path still names the parent window, so it has to be known although the label is being
  // destroyed.
  EXPECT_EQ(eventsOf(*client, "widget_destroyed"),
            (QList<QJsonObject>{QJsonObject{{"path", "eventWindow/doomed"}, {"objectName", "doomed"}, {"class", "QLabel"}}}));
  // Described as it is when it joins its parent: during its construction, still a plain widget.
  const QList<QJsonObject> createdEvents = eventsOf(*client, "widget_created");
  ASSERT_EQ(createdEvents.size(), 1);
  EXPECT_EQ(createdEvents.at(0).value("parentPath"), "eventWindow");
  EXPECT_EQ(createdEvents.at(0).value("class"), "QWidget");
}

// A widget in a graphics scene has no parent widget, yet belongs to the window of the view that
// shows its scene; shown by no view, it is in no window at all.
TEST_F(ServerTest, TracksWidgetsInAGraphicsSceneBelowTheirViewAndNotAsWindows)
{
  // The window is never shown: the path depends on which view holds the scene, not on visibility.
  QWidget window;
  window.setObjectName("canvasWindow");
  QGraphicsScene shown;
  auto* view = new QGraphicsView(&shown, &window);
  view->setObjectName("view");
  // Must have no parent widget, as a scene accepts only top-level widgets.
  auto* node = new QWidget;
  node->setObjectName("node");
  auto* port = new QLineEdit(node);
  port->setObjectName("port");
  shown.addWidget(node);
  // A scene without a view, so that its widget belongs to no window.
  QGraphicsScene unshown;
  auto* loose = new QWidget;
  loose->setObjectName("loose");
  unshown.addWidget(loose);

  server_->setEventBroadcastingEnabled(true);
  auto client = connected();
  // No filter, so that an event for the loose widget would arrive as well if one were raised.
  ASSERT_EQ(client->request(subscribe("widget_destroyed")).value("success"), true);
  // The loose widget goes first, so that a wrong event for it would precede the node's. The port
  // goes before its node, while its path through the node can still be traced.
  delete loose;
  delete port;
  delete node;
  // Events come in the order raised: once the node's is in, any for the loose widget is too.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const QList<QJsonObject> events = eventsOf(*client, "widget_destroyed");
        return !events.isEmpty() && events.last().value("objectName") == "node";
      },
      kWaitMs));

  // The path runs from the window through the view to the node, leaving out scene and proxy. The
  // exact list also proves that the loose widget raised nothing.
  EXPECT_EQ(eventsOf(*client, "widget_destroyed"),
            (QList<QJsonObject>{
                QJsonObject{{"path", "canvasWindow/view/node/port"}, {"objectName", "port"}, {"class", "QLineEdit"}},
                QJsonObject{{"path", "canvasWindow/view/node"}, {"objectName", "node"}, {"class", "QWidget"}}}));
}

TEST_F(ServerTest, WatchesFollowTheirSelectorAndStopWithTheirLastSubscriber)
{
  QWidget window;
  window.setObjectName("watchWindow");
  auto* counter = new QLabel(&window);
  counter->setObjectName("counter");
  // A dynamic property, stored as a 64-bit integer to match the large value set later.
  counter->setProperty("big", QVariant::fromValue<qint64>(1));
  window.show();
  server_->setEventBroadcastingEnabled(true);
  auto client = connected();
  auto other = connected();
  const QJsonObject watch{{"target", "@name:counter"}, {"property", "big"}};
  client->request(subscribe("property_changed", watch));
  // Without a filter this client sets up no watch, but it receives the changes that another
  // client's watch finds.
  other->request(subscribe("property_changed"));
  // Gives the watch time for its first poll. A change made before that would become the baseline
  // and never be reported.
  QTest::qWait(250);

  // 5,000,000,000 exceeds the 32-bit limit of 2,147,483,647, so a value squeezed into an int on
  // its way would not match below.
  counter->setProperty("big", QVariant::fromValue<qint64>(5'000'000'000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !eventsOf(*other, "property_changed").isEmpty(); }, kWaitMs));
  // The wait above looked at the other client; this makes sure that the event has reached this one
  // too.
  roundTrip(*client);
  EXPECT_EQ(eventsOf(*client, "property_changed").value(0).value("new"), 5'000'000'000LL);
  EXPECT_EQ(eventsOf(*other, "property_changed").size(), 1) << "a subscription without a filter gets every change";

  // A widget that the selector finds anew gives a new baseline, not an event.
  delete counter;
  // Takes over the name, so the watch's selector now leads to a different label.
  auto* replacement = new QLabel(&window);
  replacement->setObjectName("counter");
  replacement->setProperty("big", QVariant::fromValue<qint64>(9));
  QTest::qWait(300);
  roundTrip(*client);
  // The value went from 5,000,000,000 to 9, which would count as a change if the old label's
  // baseline were kept. The count stays at 1 because the new label starts afresh.
  EXPECT_EQ(eventsOf(*client, "property_changed").size(), 1);

  // The watching client goes: the remaining subscription has no watch of its own.
  QSignalSpy gone(server_.get(), &Server::clientDisconnected);
  client.reset();
  // wait() returns false if the signal came before it was called; the count covers that case.
  ASSERT_TRUE(gone.wait(kWaitMs) || gone.count() == 1);
  // A change that a watch still running would find and send to the remaining client.
  replacement->setProperty("big", QVariant::fromValue<qint64>(10));
  QTest::qWait(300);
  roundTrip(*other);
  // Counts from the start of the test: still the single event for the large value.
  EXPECT_EQ(eventsOf(*other, "property_changed").size(), 1);
}

TEST(EventBroadcaster, MatchesTargetsByPathNameAndClass)
{
  const QJsonObject label{{"path", "Main/frame/statusLabel"}, {"objectName", "statusLabel"}, {"class", "QLabel"}};
  const QJsonObject focus{{"oldPath", ""}, {"newPath", "Main/frame/edit"}, {"oldObjectName", ""}, {"newObjectName", "edit"}};
  const QJsonObject change{{"path", "Main/spin"}, {"objectName", "spin"}, {"class", "QSpinBox"}, {"property", "value"}};
  // A plain target matches a path or its leading segments: "Main/frame" fits, "Main/fra" does not,
  // as it ends inside a segment. It also matches an object name. "@name:" accepts name, path or
  // class, and "@class:" compares the class with case. Other prefixes such as "@text:" are not
  // evaluated but compared with the path as written. Focus events match on either of their two
  // widgets. A property in the filter must match as well, and command events have nothing that a
  // target could match.
  const struct
  {
    const char* eventType;
    QJsonObject data;
    QJsonObject filter;
    bool matches;
  } cases[] = {
      {"widget_created", label, {}, true},
      {"widget_created", label, {{"target", "Main/frame"}}, true},
      {"widget_created", label, {{"target", "Main/frame/statusLabel"}}, true},
      {"widget_created", label, {{"target", "Main/fra"}}, false},
      {"widget_created", label, {{"target", "Main/frame/status"}}, false},
      {"widget_created", label, {{"target", "@name:statusLabel"}}, true},
      {"widget_created", label, {{"target", "@name:Main/frame/statusLabel"}}, true},
      {"widget_created", label, {{"target", "@name:QLabel"}}, true},
      {"widget_created", label, {{"target", "@class:QLabel"}}, true},
      {"widget_created", label, {{"target", "@class:qlabel"}}, false},
      {"widget_created", label, {{"target", "@text:Ready"}}, false},
      {"widget_created", QJsonObject{{"path", "@text:Ready/x"}}, {{"target", "@text:Ready"}}, true},
      {"widget_created", label, {{"target", "statusLabel"}}, true},
      {"widget_created", label, {{"target", "other"}, {"extra", 1}}, false},
      {"focus_changed", focus, {{"target", "Main/frame"}}, true},
      {"focus_changed", focus, {{"target", "@name:edit"}}, true},
      {"focus_changed", focus, {{"target", "@name:"}}, false},
      {"property_changed", change, {{"target", "@name:spin"}, {"property", "value"}}, true},
      {"property_changed", change, {{"target", "@name:spin"}, {"property", "text"}}, false},
      {"property_changed", change, {{"property", "value"}}, true},
      {"command_executed", QJsonObject{{"command", "click"}}, {{"target", "click"}}, false},
  };
  for (const auto& c : cases)
  {
    // A new broadcaster for each case, so that no earlier filter can let an event through.
    EventBroadcaster broadcaster;
    broadcaster.setEnabled(true);
    // The signal is the whole output here: one emission if the filter matches, none otherwise.
    QSignalSpy ready(&broadcaster, &EventBroadcaster::eventReady);
    broadcaster.subscribe("client", c.eventType, c.filter);
    broadcaster.emitEvent(c.eventType, c.data);
    EXPECT_EQ(ready.count(), c.matches ? 1 : 0) << c.eventType << " " << compact(c.filter).toStdString();
  }
}

TEST(EventBroadcaster, KeepsOneEntryPerFilterAndSendsEachClientAnEventOnce)
{
  EventBroadcaster broadcaster;
  QSignalSpy ready(&broadcaster, &EventBroadcaster::eventReady);
  const QJsonObject byName{{"target", "@name:a"}};
  const QJsonObject byClass{{"target", "@class:QLabel"}};
  broadcaster.subscribe("one", "widget_created", byName);
  broadcaster.subscribe("one", "widget_created", byName);
  broadcaster.subscribe("one", "widget_created", byClass);
  broadcaster.subscribe("one", "focus_changed", {});
  broadcaster.subscribe("two", "widget_created", byName);
  // Five calls leave three entries for this type: byName and byClass for "one", byName for "two".
  // The repeated byName is dropped.
  EXPECT_EQ(broadcaster.filtersForEvent("widget_created").size(), 3);
  // Each type is listed once, however many filters the client has for it.
  EXPECT_EQ(broadcaster.clientSubscriptions("one"), (QStringList{"widget_created", "focus_changed"}));

  const QJsonObject data{{"path", "w/a"}, {"objectName", "a"}, {"class", "QLabel"}};
  broadcaster.emitEvent("widget_created", data);
  EXPECT_EQ(ready.count(), 0) << "disabled";

  broadcaster.setEnabled(true);
  broadcaster.emitEvent("widget_created", data);
  // A single signal carries the full list of recipients. The label fits both filters of "one", yet
  // that client is named once.
  ASSERT_EQ(ready.count(), 1);
  QStringList recipients = ready.at(0).at(2).toStringList();
  // The order of recipients is not part of the contract, so it is evened out before the
  // comparison.
  recipients.sort();
  EXPECT_EQ(recipients, (QStringList{"one", "two"}));
  EXPECT_EQ(ready.at(0).at(1).toJsonObject(), data);

  // Removes both filters that "one" holds for this type, and leaves its focus_changed subscription
  // alone.
  broadcaster.unsubscribe("one", "widget_created");
  EXPECT_EQ(broadcaster.subscribersFor("widget_created"), QStringList{"two"});
  EXPECT_EQ(broadcaster.clientSubscriptions("one"), QStringList{"focus_changed"});
  // Takes the last subscriber of widget_created away, so the type as a whole has none left.
  broadcaster.removeClient("two");
  EXPECT_FALSE(broadcaster.hasSubscribers("widget_created"));
  broadcaster.unsubscribeAll("one");
  EXPECT_FALSE(broadcaster.hasSubscribers("focus_changed"));
  EXPECT_TRUE(broadcaster.clientSubscriptions("one").isEmpty());
  broadcaster.emitEvent("focus_changed", {});
  // Broadcasting is on, but without subscribers no signal goes out: the count is still that of the
  // one event above.
  EXPECT_EQ(ready.count(), 1);
  EXPECT_EQ(EventBroadcaster::availableEventTypes(),
            (QStringList{"widget_created", "widget_destroyed", "property_changed", "focus_changed", "command_executed"}));
}
