/*
 * Tests the server end to end over real WebSocket connections: replies to good and bad messages,
 * order and nesting of commands, admission of clients, the life cycle of start and stop,
 * registration of commands, rollback and very long replies. Most tests send JSON from a fixture
 * client, let the event loop run until the reply is there, and compare it with the expected
 * object. Signal spies on the server and a run counter show what happened besides the reply. Tests
 * that touch widgets create their windows first, for the commands to find.
 */
#include "fixture_windows.h"

#include <marionex/server.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkInterface>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>

#include <gtest/gtest.h>

#include "qt_printers.h"
#include "server_fixture.h"

#include <memory>

using namespace marionex;

TEST_F(ServerTest, RunsACommandAndATransactionEndToEnd)
{
  FixtureWindows windows;
  auto client = connected();

  const QJsonObject found = client->request(command("c1", "find", {{"query", "@name:statusLabel"}}));
  EXPECT_EQ(found.value("type"), "response");
  EXPECT_EQ(found.value("id"), "c1");
  EXPECT_EQ(found.value("success"), true);
  EXPECT_EQ(found.value("result").toObject().value("matches"),
            (QJsonArray{QJsonObject{{"path", "MainWindow/centralwidget/frame/statusLabel"},
                                    {"class", "QLabel"},
                                    {"objectName", "statusLabel"}}}));

  const QJsonObject transaction = client->request(QJsonObject{
      {"transaction", true},
      {"id", "t1"},
      {"steps", QJsonArray{QJsonObject{{"command", "count"}},
                           QJsonObject{{"command", "find"}, {"params", QJsonObject{{"query", "@name:frame"}}}},
                           QJsonObject{{"command", "nope"}},
                           QJsonObject{{"command", "count"}}}},
  });
  // Steps 0 and 1 succeed and step 2 fails, so two of four are completed. The results end with the
  // failed step; step 3 has no entry because it is never reached.
  EXPECT_EQ(transaction,
            (QJsonObject{{"type", "response"},
                         {"id", "t1"},
                         {"success", false},
                         {"completed_steps", 2},
                         {"total_steps", 4},
                         {"rollback_performed", true},
                         {"steps_results",
                          QJsonArray{QJsonObject{{"step", 0}, {"command", "count"}, {"success", true}},
                                     QJsonObject{{"step", 1}, {"command", "find"}, {"success", true}},
                                     QJsonObject{{"step", 2},
                                                 {"command", "nope"},
                                                 {"success", false},
                                                 {"error", QJsonObject{{"code", "INVALID_COMMAND"},
                                                                       {"message", "Unknown command: nope"}}}}}}}));
  // One run from step 0 and none from step 3. The rollback does not undo what an application
  // command did itself.
  EXPECT_EQ(counted_, 1);
}

TEST_F(ServerTest, AnswersBadEnvelopesAndKeepsTheConnection)
{
  auto client = connected();
  // Builds the reply to a message that is refused before it counts as a command. It has no id key
  // at all, whereas a command with an unusable id is answered with an empty id.
  const auto failure = [](const QString& code, const QString& message) {
    return QJsonObject{{"type", "response"},
                       {"success", false},
                       {"error", QJsonObject{{"code", code}, {"message", message}}}};
  };
  // The order of the cases matters for the counter. The string "true" does not make a transaction,
  // so count runs and answers 1. A real true makes the message a transaction whatever its type
  // says: the command beside it is ignored, and having no steps it succeeds with 0 of 0. An array
  // is valid JSON but has no type, so it is reported as an unknown type and not as a parse error.
  const struct
  {
    QString message;
    QJsonObject expected;
  } cases[] = {
      {"[1, 2]", failure("INVALID_TYPE", "Unknown message type: ")},
      {"{}", failure("INVALID_TYPE", "Unknown message type: ")},
      {R"({"type": 3})", failure("INVALID_TYPE", "Unknown message type: ")},
      {R"({"type": "Command"})", failure("INVALID_TYPE", "Unknown message type: Command")},
      {R"({"type": "response", "id": "r"})", failure("INVALID_TYPE", "Cannot handle message type: response")},
      {R"({"type": "event"})", failure("INVALID_TYPE", "Cannot handle message type: event")},
      {R"({"type": "command", "id": 7, "command": "nope"})",
       QJsonObject{{"type", "response"}, {"id", ""}, {"success", false},
                   {"error", QJsonObject{{"code", "INVALID_COMMAND"}, {"message", "Unknown command: nope"}}}}},
      {R"({"type": "command", "transaction": "true", "id": "s", "command": "count"})",
       QJsonObject{{"type", "response"}, {"id", "s"}, {"success", true}, {"result", QJsonObject{{"counted", 1}}}}},
      {R"({"type": "command", "transaction": true, "id": "t", "command": "count"})",
       QJsonObject{{"type", "response"}, {"id", "t"}, {"success", true}, {"completed_steps", 0},
                   {"total_steps", 0}, {"steps_results", QJsonArray()}, {"rollback_performed", false}}},
  };
  for (const auto& c : cases)
  {
    // Received messages accumulate over the cases, so each round waits for one more than there
    // were before it.
    const int before = static_cast<int>(client->received().size());
    client->send(c.message);
    const QList<QJsonObject> replies = client->receive(before + 1);
    ASSERT_EQ(replies.size(), before + 1) << c.message.toStdString();
    QJsonObject reply = replies.last();
    // The duration varies from run to run and cannot be compared; removing it does nothing where
    // it is absent.
    reply.remove("duration_ms");
    EXPECT_EQ(reply, c.expected) << c.message.toStdString();
  }

  // A bare 42 is rejected like broken text, because QJsonDocument expects an object or an array at
  // the top.
  for (const char* text : {"not json", "{\"type\": ", "42"})
  {
    const int before = static_cast<int>(client->received().size());
    client->send(QString(text));
    const QList<QJsonObject> replies = client->receive(before + 1);
    ASSERT_EQ(replies.size(), before + 1) << text;
    const QJsonObject reply = replies.last();
    // Sorted keys, and no id among them: text that cannot be parsed yields no id to answer to.
    EXPECT_EQ(reply.keys(), (QStringList{"error", "success", "type"})) << text;
    EXPECT_EQ(reply.value("error").toObject().value("code"), "PARSE_ERROR") << text;
    EXPECT_TRUE(reply.value("error").toObject().value("message").toString().startsWith("Invalid JSON: ")) << text;
  }
  // None of the bad messages above may cost the client its connection.
  EXPECT_EQ(client->socket().state(), QAbstractSocket::ConnectedState);
}

TEST_F(ServerTest, AnswersInOrderAndRunsCommandsNestedInOneThatPumpsEvents)
{
  bool marked = false;
  server_->registerCommand("mark", [&marked](const QJsonObject&) {
    marked = true;
    return QJsonObject{};
  });
  // Keeps its own command unfinished while it runs the event loop. "mark" can set the flag only if
  // the server runs another command during that time; otherwise the wait times out and saw_mark is
  // false.
  server_->registerCommand("pump", [&marked](const QJsonObject&) {
    const bool sawMark = QTest::qWaitFor([&marked] { return marked; }, kWaitMs);
    return QJsonObject{{"saw_mark", sawMark}};
  });
  auto client = connected();

  // The id "a" is used twice on purpose: ids need not be unique, and the replies still come in the
  // order sent, read below as a1, b2, a3.
  client->send(command("a", "echo", {{"n", 1}}));
  client->send(command("b", "echo", {{"n", 2}}));
  client->send(command("a", "echo", {{"n", 3}}));
  QStringList order;
  for (const QJsonObject& reply : client->receive(3))
  {
    order.append(reply.value("id").toString() + QString::number(reply.value("result").toObject().value("n").toInt()));
  }
  EXPECT_EQ(order, (QStringList{"a1", "b2", "a3"}));

  // receive() counts from the start of the list, so the three earlier replies must go first.
  client->received().clear();
  client->send(command("outer", "pump"));
  client->send(command("inner", "mark"));
  const QList<QJsonObject> replies = client->receive(2);
  ASSERT_EQ(replies.size(), 2);
  // The inner command finishes while the outer one is still waiting, so its reply overtakes the
  // outer one although it was sent later.
  EXPECT_EQ(replies[0].value("id"), "inner");
  EXPECT_EQ(replies[1].value("id"), "outer");
  EXPECT_EQ(replies[1].value("result").toObject().value("saw_mark"), true);
}

TEST_F(ServerTest, ACommandOfAClientGoneBeforeItsTurnNeverRuns)
{
  auto client = connected();
  QSignalSpy gone(server_.get(), &Server::clientDisconnected);
  QSignalSpy answered(server_.get(), &Server::responseReady);

  // Drop the server's end of the connection while the command waits for its turn.
  QObject::connect(server_.get(), &Server::requestReceived, server_.get(), [this] {
    for (QWebSocket* socket : server_->findChildren<QWebSocket*>())
    {
      socket->abort();
    }
  });
  client->send(command("late", "count"));
  ASSERT_TRUE(gone.wait(kWaitMs) || gone.count() == 1);
  // Gives a command still waiting in the event loop time to run; without this pause the zero
  // counts below would prove little.
  QTest::qWait(50);
  EXPECT_EQ(counted_, 0);
  EXPECT_EQ(answered.count(), 0);
}

TEST_F(ServerTest, AdmitsOnlyLocalToolsWithoutABrowserOrigin)
{
  // Each case sets the server's rules and the client's origin and query, then states the outcome.
  // The case with the right key and an unlisted host ends in "Forbidden", which shows that the
  // host is checked before the key. The wrong key differs from the right one only in case.
  const struct
  {
    const char* name;
    QString origin;
    QStringList allowedHosts;
    QString apiKey;
    QString query;
    int closeCode;  // 0: admitted
    QString reason;
  } cases[] = {
      {"plain local tool", {}, {"127.0.0.1", "::1", "localhost"}, {}, {}, 0, {}},
      {"browser page", "http://evil.example", {"127.0.0.1", "::1", "localhost"}, {}, {}, 1008, "Forbidden"},
      {"opaque browser origin", "null", {"127.0.0.1"}, {}, {}, 1008, "Forbidden"},
      {"host not on the list", {}, {"10.1.2.3"}, {}, {}, 1008, "Forbidden"},
      {"host refused before the key", {}, {"10.1.2.3"}, "k", "token=k", 1008, "Forbidden"},
      {"empty list admits anyone", {}, {}, {}, {}, 0, {}},
      {"missing key", {}, {"127.0.0.1"}, "k", {}, 1008, "Unauthorized"},
      {"wrong key", {}, {"127.0.0.1"}, "k", "token=K", 1008, "Unauthorized"},
      {"right key", {}, {"127.0.0.1"}, "k", "token=k", 0, {}},
  };
  for (const auto& c : cases)
  {
    // The rules change on the running server and take effect for the next connection, with no
    // restart.
    server_->setAllowedHosts(c.allowedHosts);
    server_->setApiKey(c.apiKey);
    QSignalSpy admitted(server_.get(), &Server::clientConnected);
    Client client(c.origin);
    // Refused clients open successfully as well: the handshake completes first, and the refusal
    // follows as a close frame with a code and a reason the client can read.
    ASSERT_TRUE(client.open(url("127.0.0.1", c.query))) << c.name;
    if (c.closeCode == 0)
    {
      EXPECT_EQ(client.request(command("x", "count")).value("success"), true) << c.name;
      EXPECT_EQ(admitted.count(), 1) << c.name;
    }
    else
    {
      ASSERT_TRUE(client.waitClosed()) << c.name;
      EXPECT_EQ(client.socket().closeCode(), c.closeCode) << c.name;
      EXPECT_EQ(client.socket().closeReason(), c.reason) << c.name;
      // A refused connection is never announced as a client.
      EXPECT_EQ(admitted.count(), 0) << c.name;
    }
  }
}

TEST_F(ServerTest, ListensOnLoopbackOnly)
{
  QSignalSpy connectedPeers(server_.get(), &Server::clientConnected);
  Client v6;
  EXPECT_TRUE(v6.open(url("[::1]")));
  EXPECT_EQ(connectedPeers.count(), 1);

  // Tries the machine's remaining addresses on the same port. With no network the loop checks
  // nothing and the test still passes.
  for (const QHostAddress& address : QNetworkInterface::allAddresses())
  {
    // Link-local addresses are passed over; an IPv6 one is not usable without naming its
    // interface.
    if (address.isLoopback() || address.isLinkLocal())
    {
      continue;
    }
    const bool v4 = address.protocol() == QAbstractSocket::IPv4Protocol;
    const QString host = v4 ? address.toString() : "[" + address.toString() + "]";
    Client outside;
    EXPECT_FALSE(outside.open(url(host))) << host.toStdString();
  }
  EXPECT_EQ(connectedPeers.count(), 1);
}

TEST_F(ServerTest, StartStopAndRestart)
{
  const quint16 bound = server_->port();
  EXPECT_NE(bound, 0);
  // Starting a running server reports success and keeps the current port; the port asked for is
  // ignored.
  EXPECT_TRUE(server_->start(bound + 1));
  EXPECT_EQ(server_->port(), bound);

  Server rival;
  QSignalSpy failed(&rival, &Server::serverError);
  EXPECT_FALSE(rival.start(bound));
  EXPECT_FALSE(rival.isRunning());
  // After a failed start, port() returns the port that was asked for, so it says nothing about
  // whether the server is listening. Use isRunning() for that.
  EXPECT_EQ(rival.port(), bound);
  ASSERT_EQ(failed.count(), 1);
  EXPECT_TRUE(failed.at(0).at(0).toString().startsWith(QString("Failed to start server on port %1: ").arg(bound)));

  auto client = connected();
  // Stopping closes the client normally, with code 1000, but announces it through serverStopped
  // alone. The short wait further down lets a late clientDisconnected show itself before the count
  // is checked.
  QSignalSpy gone(server_.get(), &Server::clientDisconnected);
  QSignalSpy stopped(server_.get(), &Server::serverStopped);
  server_->stop();
  EXPECT_FALSE(server_->isRunning());
  EXPECT_EQ(stopped.count(), 1);
  ASSERT_TRUE(client->waitClosed());
  EXPECT_EQ(client->socket().closeCode(), 1000);
  QTest::qWait(20);
  EXPECT_EQ(gone.count(), 0);

  // The new port may differ from the old one; connected() asks the server for it each time.
  // Registered commands survive the stop, since "count" still answers.
  ASSERT_TRUE(server_->start(0));
  auto again = connected();
  EXPECT_EQ(again->request(command("x", "count")).value("success"), true);

  // Destroying a server with a live client closes it cleanly.
  server_.reset();
  EXPECT_TRUE(again->waitClosed());
}

TEST_F(ServerTest, ApplicationCommandsNeverReplaceBuiltins)
{
  QStringList warnings;
  // A message handler is a plain function pointer, so the lambda may capture nothing. It reaches
  // the local list through this static pointer.
  static QStringList* sink = nullptr;
  sink = &warnings;
  const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtWarningMsg)
    {
      sink->append(text);
    }
  });

  server_->registerCommand("find", [](const QJsonObject&) { return QJsonObject{{"custom", true}}; });
  server_->registerCommand("click", [](const QJsonObject&) { return QJsonObject{}; });
  server_->registerCommand("nothing", CommandHandler());
  // Registering an application command again replaces the first handler without a warning; just
  // built-in names are protected.
  server_->registerCommand("echo", [](const QJsonObject&) { return QJsonObject{{"second", true}}; });
  server_->registerObject("none", nullptr);
  // Removing an unknown name is silent too, so it adds nothing to the expected warnings.
  server_->unregisterCommand("never_registered");
  // Restored before the checks, because the handler writes into a list that ends with this test.
  qInstallMessageHandler(previous);

  EXPECT_EQ(warnings, (QStringList{"Marionex: Cannot override built-in command: \"find\"",
                                   "Marionex: Cannot override built-in command: \"click\"",
                                   "Marionex: Cannot register null handler for command: \"nothing\"",
                                   "Marionex: Cannot register null object with name: \"none\""}));
  QStringList commands = server_->registeredCommands();
  // Sorted so that the comparison does not depend on the server's order. The list names
  // application commands and leaves out built-in ones such as "find".
  commands.sort();
  EXPECT_EQ(commands, (QStringList{"count", "echo"}));
  EXPECT_TRUE(server_->registeredObjects().isEmpty());

  auto client = connected();
  // The result has the built-in shape with matches and count, not the "custom" key of the handler
  // that was turned down.
  EXPECT_EQ(client->request(command("f", "find", {{"query", "@name:none"}})).value("result"),
            (QJsonObject{{"matches", QJsonArray()}, {"count", 0}}));
  EXPECT_EQ(client->request(command("e", "echo")).value("result"), (QJsonObject{{"second", true}}));

  server_->unregisterCommand("echo");
  EXPECT_EQ(client->request(command("e", "echo")).value("error").toObject().value("code"), "INVALID_COMMAND");
}

TEST_F(ServerTest, RollsBackPropertyChangesOfAFailedTransactionOverTheWire)
{
  FixtureWindows windows;
  auto client = connected();
  // Builds one step of a transaction. Steps carry a command and its params but neither type nor
  // id, which belong to the message around them.
  const auto setProperty = [](const QString& target, const QString& property, const QJsonValue& value) {
    return QJsonObject{{"command", "set_property"},
                       {"params", QJsonObject{{"target", target}, {"property", property}, {"value", value}}}};
  };

  QJsonObject tracked = command("single", "set_property",
                                {{"target", "@name:enableCheck"}, {"property", "checked"}, {"value", true}});
  // The option stands beside params, not inside them. With it, the result lists the property with
  // its old and new value.
  tracked.insert("options", QJsonObject{{"track_changes", true}});
  const QJsonObject single = client->request(tracked);
  EXPECT_EQ(single.value("result").toObject().value("changes"),
            (QJsonArray{QJsonObject{{"property", "checked"}, {"old", false}, {"new", true}}}));

  // The label goes from "Ready" to "Busy" to "Busier" before the fourth step fails. Getting
  // "Ready" back takes more than restoring old values in the order of the steps: that would put
  // back "Ready" and then "Busy". The label's double change is there to catch this.
  const QJsonObject failed = client->request(QJsonObject{
      {"transaction", true},
      {"id", "t"},
      {"steps", QJsonArray{setProperty("@name:statusLabel", "text", "Busy"),
                           setProperty("@name:statusLabel", "text", "Busier"),
                           setProperty("@name:nameEdit", "text", "typed"),
                           QJsonObject{{"command", "nope"}}}},
  });
  EXPECT_EQ(failed.value("completed_steps"), 3);
  EXPECT_EQ(failed.value("rollback_performed"), true);
  EXPECT_EQ(windows.statusLabel->text(), "Ready");
  EXPECT_EQ(windows.nameEdit->text(), "");
  EXPECT_TRUE(windows.enableCheck->isChecked()) << "a change made outside the transaction stays";
}

// A long reply comes whole and in one frame.
TEST_F(ServerTest, SendsALongReplyInOneFrame)
{
  auto client = connected();
  QSignalSpy frames(&client->socket(), &QWebSocket::textFrameReceived);
  // Ends with a two-byte character, a quote and a newline, so UTF-8 encoding and JSON escaping are
  // both tested at the very end of the 3 MiB.
  const QString text = QString(3 * 1024 * 1024, QChar(u'x')) + QString::fromUtf8(" é\"\n");
  const QJsonObject answer = client->request(command("big", "echo", {{"text", text}}));
  EXPECT_EQ(answer.value("result").toObject().value("text").toString(), text);
  // The signal comes once per frame, so a count of 1 means that the reply was not split.
  EXPECT_EQ(frames.count(), 1);
}

// Long replies to two clients at once go each to its own client, whole and in order with the
// short ones between them.
TEST_F(ServerTest, LongRepliesReachTheirOwnClientsInOrder)
{
  auto first = connected();
  auto second = connected();
  // The multi-byte characters sit at opposite ends: "ü" takes two bytes after the a's, and "€"
  // takes three before the b's, shifting every b by three bytes against a round boundary.
  const QString firstText = QString(2 * 1024 * 1024, QChar(u'a')) + QString::fromUtf8("ü");
  const QString secondText = QString::fromUtf8("€") + QString(1536 * 1024, QChar(u'b'));
  // Requests of both clients are mixed, and each sends a second one behind a long one. The short
  // "f2" would arrive first if a small reply could pass a large one still being sent.
  first->send(command("f1", "echo", {{"text", firstText}}));
  second->send(command("s1", "echo", {{"text", secondText}}));
  first->send(command("f2", "count"));
  second->send(command("s2", "echo", {{"text", secondText}}));

  const QList<QJsonObject> toFirst = first->receive(2);
  const QList<QJsonObject> toSecond = second->receive(2);
  ASSERT_EQ(toFirst.size(), 2);
  ASSERT_EQ(toSecond.size(), 2);
  EXPECT_EQ(toFirst[0].value("id").toString(), "f1");
  EXPECT_EQ(toFirst[0].value("result").toObject().value("text").toString(), firstText);
  EXPECT_EQ(toFirst[1].value("id").toString(), "f2");
  // "f2" is the single count request here, so its answer must be 1.
  EXPECT_EQ(toFirst[1].value("result").toObject().value("counted").toInt(), 1);
  for (int i = 0; i < 2; ++i)
  {
    EXPECT_EQ(toSecond[i].value("id").toString(), QString("s%1").arg(i + 1));
    EXPECT_EQ(toSecond[i].value("result").toObject().value("text").toString(), secondText);
  }
}

// A long reply of characters outside the basic plane comes whole wherever its text is cut to be
// encoded.
TEST_F(ServerTest, LongRepliesKeepCharactersOutsideTheBasicPlane)
{
  auto client = connected();
  // The request in one frame too: split into frames, its UTF-8 is cut inside characters.
  client->socket().setOutgoingFrameSize(client->socket().maxOutgoingFrameSize());
  // One such character is a pair of UTF-16 units and four UTF-8 bytes. Encoding the halves of a
  // pair separately would turn them into replacement characters.
  const QString emoji = QString::fromUtf8("😀");
  // The repeated text has 1,228,800 UTF-16 units. Tails of 0, 1 and 2 make the length even, odd
  // and even again, so a cut that depends on the length does not fall the same way in all rounds.
  for (int tail = 0; tail < 3; ++tail)
  {
    const QString text = emoji.repeated(600 * 1024) + QString(tail, QChar(u'x'));
    const QJsonObject answer = client->request(command(QString("e%1").arg(tail), "echo", {{"text", text}}));
    // Compared with == inside EXPECT_TRUE, so that a mismatch prints the tail and not megabytes of
    // text.
    EXPECT_TRUE(answer.value("result").toObject().value("text").toString() == text) << tail;
  }
}
