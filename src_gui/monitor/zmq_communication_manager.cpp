/*
 * Keeps a connection to an executor going across drops, with two pool tasks per attempt. connect
 * opens both sockets and starts the tasks: one runs requestLoop and then cleanup, the other waits
 * in subscriberLoop until the state leaves Connecting. cleanup closes the request socket, sets
 * Disconnected and, unless the user left, has the timer started that calls connect again. The
 * tasks hand signals to the manager's thread through post. Exchanges are serialised by
 * _request_mutex, state changes by _publisher_mutex, and the tree data is guarded by _data_mutex.
 */
#include "monitor/zmq_communication_manager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QRunnable>
#include <QSettings>

#include <chrono>
#include <iterator>

#include <zmq_addon.hpp>

using namespace std::chrono_literals;

namespace
{
constexpr auto kPollPause = 100ms;
constexpr auto kNoticePause = 30ms;
constexpr int kReconnectDelayMs = 50;
constexpr int kRequestSocketTimeoutMs = 100;
// drainNotices takes one millisecond without a message as the sign that the socket is empty.
constexpr int kSubscriberTimeoutMs = 1;
// Replies and notices are peer input: a larger message drops the connection unread.
constexpr std::int64_t kMaxMessageSize = std::int64_t{64} << 20;
constexpr int kPoolThreads = 2;
constexpr std::size_t kMaxQueuedTransitions = 100000;
constexpr const char* kNotConnected = "The server is not connected.";
constexpr const char* kAborted = "Aborted";
constexpr const char* kRequestTimeout = "Request timeout";
constexpr const char* kReplyTimeout = "Reply timeout";

// Runs `job` on `pool`; the future is ready once `job` has returned.
template <typename Job>
std::future<void> startOnPool(QThreadPool& pool, Job&& job)
{
  class Task final : public QRunnable
  {
  public:
    explicit Task(std::packaged_task<void()> work) : _work(std::move(work)) {}
    // The pool hands tasks over under a lock of its own, which thread checkers do not see; this
    // flag states the hand-off of everything written before the start.
    void handOver() { _handed_over.store(true, std::memory_order_release); }
    void run() override
    {
      (void)_handed_over.load(std::memory_order_acquire);
      _work();
    }

  private:
    std::packaged_task<void()> _work;
    std::atomic<bool> _handed_over{false};
  };
  std::packaged_task<void()> work(std::forward<Job>(job));
  // Taken before the work moves into the task; the future keeps its link to the shared result.
  std::future<void> done = work.get_future();
  auto* task = new Task(std::move(work));
  task->handOver();
  // The pool deletes the task after run, the default for a QRunnable, so the pointer must not be
  // used from here on.
  pool.start(task);
  return done;
}
}  // namespace

ZMQCommunicationManager::ZMQCommunicationManager(QObject* parent) : QObject(parent)
{
  _thread_pool.setMaxThreadCount(kPoolThreads);
  _reconnect_timer.setSingleShot(true);
  _reconnect_timer.setInterval(kReconnectDelayMs);
  QObject::connect(&_reconnect_timer, &QTimer::timeout, this, &ZMQCommunicationManager::onReconnectTimeout);
  setTimeout(QSettings().value("Settings::monitor_timeout", 500).toInt());
}

ZMQCommunicationManager::~ZMQCommunicationManager()
{
  disconnect();
}

void ZMQCommunicationManager::connect(const QString& host, int port)
{
  // A call during an attempt or a live connection is ignored, even for another address; disconnect
  // has to come first.
  if (_connection_state != Disconnected)
  {
    return;
  }
  // A dropped attempt's loops may still be closing; attempts never overlap.
  joinTasks();
  _reconnect_flag = true;
  _host = host;
  _port = port;
  _server_address = QString("tcp://%1:%2").arg(host).arg(port).toUtf8();
  // Port 5555 for requests gives port 5556 for notices.
  _subscribe_address = QString("tcp://%1:%2").arg(host).arg(port + 1).toUtf8();

  std::unique_ptr<zmq::socket_t> request;
  std::unique_ptr<zmq::socket_t> subscriber;
  try
  {
    // ZeroMQ connects in the background, so success here says nothing about the executor. One that
    // is absent shows up later, as a reply time-out in the request loop.
    request = openRequestSocket();
    subscriber = openSubscriberSocket();
  }
  catch (const zmq::error_t& error)
  {
    emit connectionFailed(QString::fromUtf8(error.what()), false);
    return;
  }
  {
    // A ZeroMQ socket may move to another thread only across a full memory barrier; this mutex,
    // taken again by every exchange, provides it.
    const std::lock_guard lock(_request_mutex);
    _zmq_socket = std::move(request);
    _awaiting_reply = false;
  }
  // Must precede the start of the tasks: a subscriber loop that still saw Disconnected would end
  // at once.
  setState(Connecting);
  const std::uint64_t attempt = ++_attempt;
  emit connectionStarted();

  _subscribe_future = startOnPool(_thread_pool, [this, socket = std::move(subscriber), attempt]() mutable {
    subscriberLoop(std::move(socket), attempt);
  });
  _connection_future = startOnPool(_thread_pool, [this, attempt] {
    bool reached_connected = false;
    const vantu::Valid result = requestLoop(attempt, reached_connected);
    // Part of the same task, so joining _connection_future also waits for the clean-up.
    cleanup(result, reached_connected);
  });
}

void ZMQCommunicationManager::disconnect()
{
  // Lowered before the state changes, because cleanup reads it to tell a user's disconnect from a
  // drop. In the other order a loop that woke early could skip the removal of the hooks.
  _reconnect_flag = false;
  _reconnect_timer.stop();
  const bool active = _connection_state != Disconnected;
  if (active)
  {
    // Wakes both loops from their pauses; an exchange that is waiting for its reply notices the
    // change after its current receive times out.
    setState(Disconnected);
  }
  joinTasks();
  deliverPendingSignals();
  if (active)
  {
    const std::lock_guard lock(_data_mutex);
    _blackboard_tree_fullpaths.clear();
  }
}

bool ZMQCommunicationManager::isConnected() const
{
  return _connection_state == Connected;
}

bool ZMQCommunicationManager::willReconnect() const
{
  return _reconnect_flag;
}

void ZMQCommunicationManager::setTimeout(int milliseconds)
{
  _user_timeout = milliseconds;
}

QString ZMQCommunicationManager::getTreeXML() const
{
  const std::lock_guard lock(_data_mutex);
  return _tree_xml_string;
}

vantu::Monitor::TreeUniqueUUID ZMQCommunicationManager::getTreeUUID() const
{
  const std::lock_guard lock(_data_mutex);
  return _tree_uuid;
}

QString ZMQCommunicationManager::getConnectionAddress() const
{
  return QString::fromUtf8(_server_address);
}

std::size_t ZMQCommunicationManager::queuedTransitions() const
{
  return _queued_transitions;
}

// The list lasts for one connection: requestLoop empties it before the state becomes Connected,
// and disconnect empties it too, so it must be set anew after each `connected`.
void ZMQCommunicationManager::setMonitoredBlackboards(const QStringList& treeNames)
{
  const std::lock_guard lock(_data_mutex);
  _blackboard_tree_fullpaths = treeNames;
}

std::unique_ptr<zmq::socket_t> ZMQCommunicationManager::openRequestSocket()
{
  auto socket = std::make_unique<zmq::socket_t>(_zmq_context, zmq::socket_type::req);
  // Closing drops messages that were not sent. Otherwise ending the context could wait for a peer
  // that is gone.
  socket->set(zmq::sockopt::linger, 0);
  socket->set(zmq::sockopt::sndtimeo, kRequestSocketTimeoutMs);
  socket->set(zmq::sockopt::rcvtimeo, kRequestSocketTimeoutMs);
  socket->set(zmq::sockopt::maxmsgsize, kMaxMessageSize);
  socket->connect(_server_address.toStdString());
  return socket;
}

std::unique_ptr<zmq::socket_t> ZMQCommunicationManager::openSubscriberSocket()
{
  auto socket = std::make_unique<zmq::socket_t>(_zmq_context, zmq::socket_type::sub);
  socket->set(zmq::sockopt::linger, 0);
  // A sub socket passes on nothing until it has a subscription.
  socket->set(zmq::sockopt::subscribe, "");
  socket->set(zmq::sockopt::rcvtimeo, kSubscriberTimeoutMs);
  socket->set(zmq::sockopt::maxmsgsize, kMaxMessageSize);
  socket->connect(_subscribe_address.toStdString());
  return socket;
}

void ZMQCommunicationManager::joinTasks()
{
  for (std::future<void>* task : {&_connection_future, &_subscribe_future})
  {
    // A future is invalid before the first attempt and after the reset below, so joining twice is
    // harmless. wait, unlike get, does not rethrow an exception the job ended with.
    if (task->valid())
    {
      task->wait();
      *task = {};
    }
  }
}

// Only the manager's own queued signals: running every pending event here could re-enter the
// caller, or run a deferred delete, in the middle of a disconnect.
void ZMQCommunicationManager::deliverPendingSignals()
{
  // post queues its functions as MetaCall events on this object, so this one type covers them.
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void ZMQCommunicationManager::setState(State state)
{
  {
    // The state is atomic, yet the lock is needed: without it the change and its notification
    // could fall between a waiter's test and its sleep, and the subscriber loop's wait for the end
    // of Connecting has no time limit.
    const std::lock_guard lock(_publisher_mutex);
    _connection_state = state;
  }
  _connection_condition.notify_all();
}

void ZMQCommunicationManager::onReconnectTimeout()
{
  // Tested again because the user may have disconnected, or started another attempt, since the
  // timer was set.
  if (_reconnect_flag && _connection_state == Disconnected)
  {
    connect(_host, _port);
  }
}

vantu::Valid ZMQCommunicationManager::requestLoop(std::uint64_t attempt, bool& reached_connected)
{
  // The state stays Connecting until this first exchange succeeds, so Connected means that the
  // executor has really answered.
  if (vantu::Valid tree = fetchTreeXML(); !tree)
  {
    return tree;
  }
  {
    const std::lock_guard lock(_data_mutex);
    // Names chosen for the previous connection may not exist in this tree.
    _blackboard_tree_fullpaths.clear();
  }
  {
    // Tested and set in one step: a disconnect in between would otherwise be overwritten.
    const std::lock_guard lock(_publisher_mutex);
    if (_connection_state == Disconnected)
    {
      return std::unexpected(kAborted);
    }
    _connection_state = Connected;
  }
  _connection_condition.notify_all();
  reached_connected = true;
  // Resuming and the owed stop both come before `connected` is posted, so its receivers find the
  // recording already settled.
  if (_recording)
  {
    if (vantu::Valid resumed = resumeRecording(); !resumed)
    {
      return resumed;
    }
  }
  // The flag falls only after the stop succeeded; a failure ends this attempt and leaves the debt
  // to the next one.
  if (_stop_owed)
  {
    if (vantu::Valid stopped = sendStopRecording(); !stopped)
    {
      return stopped;
    }
    _stop_owed = false;
  }
  post([this, attempt] {
    // Both tests are needed: the state alone would accept a newer connection, and the attempt
    // number alone one that has just ended.
    if (attempt == _attempt && _connection_state == Connected)
    {
      emit connected();
    }
  });

  for (;;)
  {
    {
      std::unique_lock lock(_publisher_mutex);
      // True means that the state left Connected, an orderly end without an error; false means
      // that the pause has passed and the next round of polling is due.
      if (_connection_condition.wait_for(lock, kPollPause, [this] { return _connection_state != Connected; }))
      {
        return {};
      }
    }
    if (vantu::Valid statuses = fetchStatusUpdate(); !statuses)
    {
      return statuses;
    }
    if (vantu::Valid blackboard = fetchBlackboard(); !blackboard)
    {
      return blackboard;
    }
    // The limit is tested before the fetch, so with 99999 transitions queued one more batch is
    // still requested.
    if (_recording && _queued_transitions < kMaxQueuedTransitions)
    {
      if (vantu::Valid transitions = fetchLogTransitions(); !transitions)
      {
        return transitions;
      }
    }
  }
}

vantu::Valid ZMQCommunicationManager::subscriberLoop(std::unique_ptr<zmq::socket_t> socket, std::uint64_t attempt)
{
  {
    std::unique_lock lock(_publisher_mutex);
    // Ends in every outcome: requestLoop sets Connected, or the clean-up after a failed fetch sets
    // Disconnected.
    _connection_condition.wait(lock, [this] { return _connection_state != Connecting; });
  }
  // Kept for the log line below, so that attempts which never connected end quietly.
  const bool reached_connected = _connection_state == Connected;
  vantu::Valid result;
  try
  {
    while (result)
    {
      {
        std::unique_lock lock(_publisher_mutex);
        if (_connection_condition.wait_for(lock, kNoticePause, [this] { return _connection_state != Connected; }))
        {
          break;
        }
      }
      result = drainNotices(*socket, attempt);
    }
  }
  catch (const zmq::error_t& error)
  {
    result = std::unexpected(error.what());
  }
  socket.reset();
  if (!result)
  {
    qDebug().noquote() << "ZMQ subscribe receive failed: " + QString::fromStdString(result.error());
  }
  else if (reached_connected)
  {
    qDebug() << "subscribe finished";
  }
  return result;
}

// Reads until the socket is empty, or the connection ends: a publisher that never stops must
// not keep a disconnect waiting.
vantu::Valid ZMQCommunicationManager::drainNotices(zmq::socket_t& socket, std::uint64_t attempt)
{
  using Kind = vantu::Monitor::BreakpointNotice::Kind;
  // One hand-over per drain: an executor that floods notices must not flood the GUI thread's
  // queue with as many calls.
  std::vector<std::uint16_t> reached;
  const auto handOver = [&] {
    if (reached.empty())
    {
      return;
    }
    post([this, attempt, uids = std::move(reached)] {
      for (const std::uint16_t uid : uids)
      {
        // Tested for each uid, since a receiver of the previous signal may have ended the
        // connection.
        if (attempt != _attempt || _connection_state != Connected)
        {
          return;
        }
        emit breakpointReached(uid);
      }
    });
    reached.clear();
  };
  while (_connection_state == Connected)
  {
    std::vector<zmq::message_t> message;
    // An empty result is the receive time-out, the normal end of a drain.
    if (!zmq::recv_multipart(socket, std::back_inserter(message)))
    {
      handOver();
      return {};
    }
    // The views point into `message`, which must outlive the decoding.
    std::vector<std::string_view> frames;
    frames.reserve(message.size());
    for (const zmq::message_t& frame : message)
    {
      frames.push_back(frame.to_string_view());
    }
    const vantu::Monitor::BreakpointNotice notice = vantu::Monitor::DecodeBreakpointNotice(frames);
    switch (notice.kind)
    {
      case Kind::NotANotice:
        break;
      case Kind::WrongFormat:
        qWarning() << "breakPoint wrong format";
        break;
      case Kind::Unreadable:
        // Breakpoints read before the bad message are still reported.
        handOver();
        return std::unexpected("breakpoint uid is not a number");
      case Kind::Reached:
        // The same node again and again says no more than once.
        if (reached.empty() || reached.back() != notice.uid)
        {
          reached.push_back(notice.uid);
        }
        break;
    }
  }
  handOver();
  return {};
}

void ZMQCommunicationManager::cleanup(const vantu::Valid& result, bool reached_connected)
{
  logOutcome(result, reached_connected);
  if (!_reconnect_flag)
  {
    // The user left: the executor must keep no hook of this client, least of all a breakpoint
    // nobody will answer.
    unblockRequestSocket();
    (void)removeAllHooks(true);
    // Nor a recording nobody will fetch: what it holds is taken first.
    if (_recording)
    {
      (void)fetchLogTransitions();
      _recording = false;
      // The fetch above may itself have timed out and left the socket waiting for a reply, so it
      // is checked once more before the stop.
      unblockRequestSocket();
      // A stop that failed is remembered, and requestLoop sends it on the next connection.
      _stop_owed = !sendStopRecording();
    }
  }
  else if (!result)
  {
    post([this, error = QString::fromStdString(result.error())] { emit connectionFailed(error, true); });
  }
  {
    // Waits for an exchange in progress to finish; later requests find no socket and are answered
    // with kNotConnected.
    const std::lock_guard lock(_request_mutex);
    _zmq_socket.reset();
  }
  // After a failed request this is also what ends the subscriber loop, which leaves once the state
  // is no longer Connected.
  setState(Disconnected);
  post([this] {
    // Read on the manager's thread, where the timer lives and where disconnect lowers the flag.
    // The timer starts before the signal, so a receiver that calls disconnect also stops the
    // retry.
    if (_reconnect_flag)
    {
      _reconnect_timer.start();
    }
    emit disconnected();
  });
}

// A request whose reply never came blocks the socket: the requests that must still go out at
// the end of a connection take a new one.
void ZMQCommunicationManager::unblockRequestSocket()
{
  const std::lock_guard lock(_request_mutex);
  if (!_awaiting_reply)
  {
    return;
  }
  try
  {
    // The assignment closes the old socket, and with it the exchange that was never completed.
    _zmq_socket = openRequestSocket();
    _awaiting_reply = false;
  }
  catch (const zmq::error_t&)
  {
    // Without a socket, the requests that follow fail at once with kNotConnected instead of being
    // refused by the old one.
    _zmq_socket.reset();
  }
}

// Without an executor the attempts repeat for as long as the user waits: only a change of
// outcome is worth a line.
void ZMQCommunicationManager::logOutcome(const vantu::Valid& result, bool reached_connected)
{
  const std::string outcome = result ? std::string() : result.error();
  // With no executor, ten attempts ending in "Reply timeout" give one entry; a different error
  // gives a new one.
  if (!reached_connected && outcome == _last_logged_outcome)
  {
    return;
  }
  // A connection that was reached clears the memory, so the first failure after it is logged even
  // if its text is the same as before.
  _last_logged_outcome = reached_connected ? std::string() : outcome;
  if (!result)
  {
    qDebug().noquote() << QString::fromStdString(outcome);
  }
  qDebug() << "socket disconnected";
}

vantu::Expected<ZMQCommunicationManager::Reply> ZMQCommunicationManager::sendRequest(std::vector<std::string> request,
                                                                                    bool needs_connection)
{
  const std::lock_guard lock(_request_mutex);
  // Started once the lock is held, so time spent waiting for another exchange does not count
  // against this one.
  QElapsedTimer clock;
  clock.start();
  if (!_zmq_socket || (needs_connection && !isConnected()))
  {
    return std::unexpected(kNotConnected);
  }
  try
  {
    // The buffers only point into `request`, which lives until the function returns.
    std::vector<zmq::const_buffer> frames;
    frames.reserve(request.size());
    for (const std::string& frame : request)
    {
      frames.emplace_back(frame.data(), frame.size());
    }
    if (!zmq::send_multipart(*_zmq_socket, frames))
    {
      return std::unexpected(kRequestTimeout);
    }
    // Set before the wait, so that leaving by time-out, abort or exception keeps it true; only a
    // reply clears it.
    _awaiting_reply = true;
    for (;;)
    {
      Reply reply;
      if (zmq::recv_multipart(*_zmq_socket, std::back_inserter(reply)))
      {
        _awaiting_reply = false;
        // A received message has at least one frame, so front is valid. A refusal completes the
        // exchange as well, and the socket accepts the next request.
        if (reply.front().to_string_view() == "error")
        {
          return std::unexpected("Server doesn't recognize the request");
        }
        return reply;
      }
      // Tested after the receive: a request sent when the state is already Disconnected still gets
      // one receive time-out, 100 ms, for its reply.
      if (_connection_state == Disconnected)
      {
        return std::unexpected(kAborted);
      }
      // Tested between receives of 100 ms each, so a limit of 500 ms takes effect after about 500
      // to 600 ms.
      if (clock.elapsed() > _user_timeout)
      {
        return std::unexpected(kReplyTimeout);
      }
    }
  }
  catch (const zmq::error_t& error)
  {
    return std::unexpected(error.what());
  }
}

bool ZMQCommunicationManager::isNoAnswer(const std::string& error)
{
  // A request sent after one whose reply never came is refused by the socket itself.
  return error == kNotConnected || error == kAborted || error == kRequestTimeout || error == kReplyTimeout ||
         error == zmq_strerror(EFSM);
}

vantu::Valid ZMQCommunicationManager::requireConnected() const
{
  // An early answer only, as the state can change right after it; sendRequest repeats the test
  // under its lock when asked to.
  if (!isConnected())
  {
    return std::unexpected(kNotConnected);
  }
  return {};
}
