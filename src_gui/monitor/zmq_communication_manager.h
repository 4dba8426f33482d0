#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <zmq.hpp>

#include <vantu2/expected.h>
#include <vantu2/log_info.h>
#include <vantu2/meta_types.h>
#include <vantu2/monitor_protocol.h>
#include <vantu2/monitor_protocol_hook.h>
#include <vantu2/monitor_protocol_payloads.h>

// The client of a running executor: a request socket on port P and a subscriber socket on P + 1.
// While a connection lasts, a request loop fetches the tree and polls statuses, blackboards and
// recorded transitions, and a subscriber loop receives breakpoint notices; both run on the
// manager's own thread pool. The user's requests run on the GUI thread, one exchange at a time.
// Every signal is emitted on the manager's (GUI) thread.
class ZMQCommunicationManager : public QObject
{
  Q_OBJECT

public:
  enum State
  {
    Disconnected = 0,
    Connecting = 1,
    Connected = 2,
  };

  using Reply = std::vector<zmq::message_t>;
  using HooksMap = std::map<std::uint32_t, vantu::Monitor::Hook>;

  explicit ZMQCommunicationManager(QObject* parent = nullptr);
  ~ZMQCommunicationManager() override;

  // Starts an attempt; does nothing unless disconnected. Failed attempts repeat until disconnect.
  void connect(const QString& host, int port);
  // Ends the connection at the user's request; returns once its tasks have ended and their last
  // signals have been delivered.
  void disconnect();

  bool isConnected() const;
  // A connection that ends will be tried again: the user has not disconnected.
  bool willReconnect() const;
  // Milliseconds to wait for a reply; applies at once, also to a wait in progress.
  void setTimeout(int milliseconds);
  QString getTreeXML() const;
  // The identifier the executor gave its tree in the last successful tree fetch.
  vantu::Monitor::TreeUniqueUUID getTreeUUID() const;
  QString getConnectionAddress() const;
  // Transitions received and not yet handed to the receivers of `transitionRecorded`.
  std::size_t queuedTransitions() const;
  void setMonitoredBlackboards(const QStringList& treeNames);

  // Run by the request loop.
  vantu::Valid fetchTreeXML();
  vantu::Valid fetchStatusUpdate();
  vantu::Valid fetchBlackboard();
  vantu::Valid fetchLogTransitions();

  vantu::Valid insertHook(vantu::Monitor::Hook::Ptr hook);
  vantu::Valid removeHook(vantu::Monitor::Hook::Ptr hook);
  vantu::Valid unlockBreakpoint(vantu::Monitor::Hook::Ptr hook, bool remove);
  vantu::Valid removeAllHooks(bool ignoreConnectionState);
  vantu::Valid disableAllHooks();
  vantu::Expected<HooksMap> fetchHooks();

  // The executor has one recording; the file and the live log share it. Each start yields the
  // tree XML and the recording's reference time (microseconds as decimal text).
  vantu::Expected<std::pair<QString, QString>> startRecording();
  vantu::Valid stopRecording();
  vantu::Expected<std::pair<QString, QString>> startLoggingFile();
  vantu::Valid stopLoggingFile();
  vantu::Expected<std::pair<QString, QString>> startLoggingLive();
  vantu::Valid stopLoggingLive();

  // True for an error that says the executor did not answer (a time-out, a connection that
  // ended), false for its answer that refused the request.
  static bool isNoAnswer(const std::string& error);

signals:
  void connectionStarted();
  void connected();
  void disconnected();
  void connectionFailed(QString error, bool reconnect);
  void statusReady(const BT::NodeStatusMap& statusMap);
  void blackboardReady(const vantu::Monitor::Blackboard& blackboard);
  void transitionRecorded(vantu::LogTransition transition);
  void breakpointReached(std::uint16_t uid);
  // A connection back to the tree that was recording, for someone still wanting it: what the
  // executor kept meanwhile has been fetched and it records again. Between `from` and `to`
  // (microseconds from the recording's reference time, the same when it kept recording), no
  // transition was recorded.
  void recordingResumed(qint64 from, qint64 to);
  // The recording of the connection that ended cannot go on in this one, and the executor has
  // been told to stop.
  void recordingEnded(QString reason);

private:
  enum class HeaderCheck
  {
    None,
    TypeAndId,
    WithTreeId,
  };

  std::unique_ptr<zmq::socket_t> openRequestSocket();
  std::unique_ptr<zmq::socket_t> openSubscriberSocket();
  void joinTasks();
  void deliverPendingSignals();
  void setState(State state);
  void onReconnectTimeout();
  // Runs `function` on the manager's thread; dropped if the manager is gone by then.
  template <typename Function>
  void post(Function&& function)
  {
    QMetaObject::invokeMethod(this, std::forward<Function>(function), Qt::QueuedConnection);
  }

  vantu::Valid requestLoop(std::uint64_t attempt, bool& reached_connected);
  vantu::Valid subscriberLoop(std::unique_ptr<zmq::socket_t> socket, std::uint64_t attempt);
  vantu::Valid drainNotices(zmq::socket_t& socket, std::uint64_t attempt);
  void cleanup(const vantu::Valid& result, bool reached_connected);
  void unblockRequestSocket();
  void logOutcome(const vantu::Valid& result, bool reached_connected);

  // With `needs_connection` the state is tested again once the socket is ours: a user's request
  // from another thread must not reach an executor after the clean-up told it to drop our hooks.
  vantu::Expected<Reply> sendRequest(std::vector<std::string> request, bool needs_connection);
  // Builds and sends one request and checks the reply's header; `wrong_header` is the error
  // text for a reply that answers another request.
  vantu::Expected<Reply> exchange(vantu::Monitor::RequestType type, std::optional<std::string> payload,
                                  HeaderCheck check, const char* wrong_header, bool needs_connection = false);
  vantu::Valid requireConnected() const;
  // Right after a new connection's tree fetch, while the recording of an earlier one is on.
  vantu::Valid resumeRecording();
  vantu::Valid restartRecording();
  void endRecording(const QString& reason);
  // "stop" to the executor, which records for nobody now.
  vantu::Valid sendStopRecording();
  int serverProtocol() const;
  // `claim` records whether the file or the live log holds the executor's recording.
  vantu::Expected<std::pair<QString, QString>> claimRecording(std::atomic<bool>& claim);
  vantu::Valid releaseRecording(std::atomic<bool>& claim);

  // Destroyed last: every socket must be closed before the context ends.
  zmq::context_t _zmq_context;
  QByteArray _server_address;
  QByteArray _subscribe_address;
  QString _host;
  int _port = 0;

  std::atomic<State> _connection_state{Disconnected};
  std::atomic<bool> _reconnect_flag{false};
  std::atomic<int> _user_timeout{500};

  // Held for one whole request and reply; guards the request socket.
  std::mutex _request_mutex;
  std::unique_ptr<zmq::socket_t> _zmq_socket;
  // A request went out and its reply never came: the socket refuses the next request.
  bool _awaiting_reply = false;

  // Every change of the state the subscriber loop waits for is made under it.
  std::mutex _publisher_mutex;
  std::condition_variable _connection_condition;

  // What the tree fetch stores, read on the GUI thread.
  mutable std::mutex _data_mutex;
  int _server_protocol = -1;
  vantu::Monitor::TreeUniqueUUID _tree_uuid{};
  QString _tree_xml_string;
  QString _record_ref_time;
  QStringList _blackboard_tree_fullpaths;

  std::atomic<bool> _recording{false};
  // Changes with every start and end of the executor's recording: transitions fetched for one
  // recording are dropped when they reach the GUI thread after it ended, since they count from
  // its reference time.
  std::atomic<std::uint64_t> _recording_generation{0};
  // While the GUI thread has this many transitions still to hand out, the request loop asks
  // for no more: they wait at the executor instead of piling up here.
  std::atomic<std::size_t> _queued_transitions{0};
  // Read by the request loop when a connection comes back.
  std::atomic<bool> _logging_file{false};
  std::atomic<bool> _logging_live{false};
  // The executor was left recording for nobody: the next connection tells it to stop first.
  std::atomic<bool> _stop_owed{false};
  // The last tree fetch found another tree than the one before.
  bool _tree_changed = false;
  // Added to the times of a recording started again after a drop, so that they count from the
  // reference time the consumers were given.
  std::atomic<std::int64_t> _record_offset{0};
  // The time of the last transition fetched, as handed out.
  std::atomic<std::int64_t> _last_transition_time{0};

  // Counts attempts on the GUI thread, so that a late `connected` of an ended attempt is dropped.
  std::uint64_t _attempt = 0;
  // Outcome of the last attempt that was logged; repeated failures stay out of the log.
  std::string _last_logged_outcome;

  QTimer _reconnect_timer;
  std::future<void> _connection_future;
  std::future<void> _subscribe_future;
  // Two threads at least, whatever the machine: the subscriber loop waits while the request
  // loop fetches the tree.
  QThreadPool _thread_pool;
};
