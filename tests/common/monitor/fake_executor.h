#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#include <zmq.hpp>

// A stand-in for a running executor on 127.0.0.1: a REP socket on a free port P answers the
// monitor's requests, an XPUB socket on P + 1 (a publisher that also sees who subscribes)
// publishes breakpoint notices. Every request is recorded frame by frame. The replies follow
// the protocol's byte layouts, written here on their own rather than with the program's codec.
//
// Replies are served on a thread of the fake's own; handlers run there. `publish` and
// `waitForSubscribers` belong to the thread that created the fake.
class FakeExecutor
{
public:
  struct Request
  {
    std::vector<std::string> frames;

    char type() const;
    std::uint32_t id() const;
    // Frame 1 as text, empty when there is none.
    std::string payload() const;
  };

  struct Reply
  {
    std::vector<std::string> frames;
    // Waited before the reply goes out (a slow executor).
    std::chrono::milliseconds delay{0};
  };

  using Handler = std::function<Reply(const Request&)>;
  using TreeId = std::array<char, 16>;

  FakeExecutor();
  ~FakeExecutor();
  FakeExecutor(const FakeExecutor&) = delete;
  FakeExecutor& operator=(const FakeExecutor&) = delete;

  // The request port; notices go out on port() + 1.
  int port() const { return _port; }

  // What the default replies carry.
  void setProtocol(std::uint8_t protocol);
  void setTreeId(const TreeId& id);
  void setTreeXml(std::string xml);
  void setStatusFrame(std::string frame);
  void setBlackboard(nlohmann::json blackboard);
  void setHooksDump(std::string json_text);
  void setReferenceTime(std::string reference);
  // Handed out by the next GET_TRANSITIONS requests, one frame each; then empty frames.
  void queueTransitions(std::string frame);
  // Every later request of `type` is answered by `handler` instead.
  void setHandler(char type, Handler handler);
  void clearHandler(char type);

  // The reply a conforming executor gives, and its 22-byte header for this request.
  Reply defaultReply(const Request& request);
  std::string replyHeader(const Request& request) const;

  std::vector<Request> requests() const;
  std::size_t count(char type) const;
  // Waits until `done` holds for the requests received so far.
  bool waitFor(const std::function<bool(const std::vector<Request>&)>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  bool waitForCount(char type, std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

  // Waits until `count` subscriptions have arrived in all (each attempt of a client makes one).
  bool waitForSubscribers(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  void publish(const std::vector<std::string>& frames);

  // A loopback port with nothing listening on it or on the next one.
  static int unusedPort();

private:
  void serve();
  void sleepUnlessStopping(std::chrono::milliseconds delay);

  zmq::context_t _context;
  std::unique_ptr<zmq::socket_t> _replier;
  std::unique_ptr<zmq::socket_t> _publisher;
  int _port = 0;
  int _subscriptions = 0;

  mutable std::mutex _mutex;
  mutable std::condition_variable _changed;
  bool _stopping = false;
  std::uint8_t _protocol = 2;
  TreeId _tree_id{};
  std::string _tree_xml;
  std::string _status_frame;
  nlohmann::json _blackboard = nlohmann::json::object();
  std::string _hooks_dump = "[]";
  std::string _reference_time = "0";
  std::vector<std::string> _transitions;
  std::map<char, Handler> _handlers;
  std::vector<Request> _requests;

  std::thread _server;
};

// Frames laid out as the executor writes them.
std::string StatusFrame(const std::vector<std::pair<std::uint16_t, std::uint8_t>>& records);
// A breakpoint notice for the node `uid` (as decimal text), as the executor publishes it.
std::vector<std::string> BreakpointNoticeFrames(const std::string& uid);
std::string TransitionFrame(const std::vector<std::tuple<std::uint64_t, std::uint16_t, std::uint8_t>>& records);
std::string LittleEndian(std::uint64_t value, int bytes);
