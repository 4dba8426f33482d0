/*
 * Answers requests on a thread of its own and lets the test script and inspect them. The serve
 * loop receives a request, records it, wakes the waiting test, and sends what a handler or
 * defaultReply returns. One mutex guards the scripted values, handlers and recorded requests,
 * which both threads use; the condition variable signals new requests and the stop. The publisher
 * and its subscription count stay outside the lock, as the serve loop never touches them.
 */
#include "fake_executor.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include <zmq_addon.hpp>

namespace
{
// Bounds each blocking receive, so that an idle serve loop looks at the stop flag about every 20
// ms.
constexpr int kServeTimeoutMs = 20;
constexpr int kBindAttempts = 50;

std::string endpoint(int port)
{
  return "tcp://127.0.0.1:" + std::to_string(port);
}

int boundPort(zmq::socket_t& socket)
{
  const std::string last = socket.get(zmq::sockopt::last_endpoint);
  return std::stoi(last.substr(last.rfind(':') + 1));
}
}  // namespace

// Lowest byte first: 0x1234 in 2 bytes gives 34 12. Higher bytes that do not fit are dropped, and
// `bytes` may be at most 8, since a shift by 64 bits or more is undefined.
std::string LittleEndian(std::uint64_t value, int bytes)
{
  std::string out;
  for (int i = 0; i < bytes; ++i)
  {
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  }
  return out;
}

// Three bytes per record without a separator: uid 258 with status 1 gives 02 01 01.
std::string StatusFrame(const std::vector<std::pair<std::uint16_t, std::uint8_t>>& records)
{
  std::string frame;
  for (const auto& [uid, status] : records)
  {
    frame += LittleEndian(uid, 2) + LittleEndian(status, 1);
  }
  return frame;
}

std::vector<std::string> BreakpointNoticeFrames(const std::string& uid)
{
  // Begins like replyHeader does: a protocol byte, the type letter, four id bytes. No tree id
  // follows.
  return {std::string("\x02N\x01\x02\x03\x04", 6), uid};
}

// Nine bytes per record. The time takes 48 bits, split into a low 32-bit and a high 16-bit part:
// 0x100000005 gives 05 00 00 00, then 01 00. Bits above the 48th are lost.
std::string TransitionFrame(const std::vector<std::tuple<std::uint64_t, std::uint16_t, std::uint8_t>>& records)
{
  std::string frame;
  for (const auto& [time, uid, status] : records)
  {
    frame += LittleEndian(time & 0xFFFFFFFFu, 4) + LittleEndian(time >> 32, 2) + LittleEndian(uid, 2) +
             LittleEndian(status, 1);
  }
  return frame;
}

// The type is the second header byte, after the protocol. A header too short to have one gives
// '\0', which defaultReply answers with "error" unless a handler is set for it.
char FakeExecutor::Request::type() const
{
  return frames.empty() || frames[0].size() < 2 ? '\0' : frames[0][1];
}

std::uint32_t FakeExecutor::Request::id() const
{
  std::uint32_t id = 0;
  for (int i = 0; i < 4 && !frames.empty() && frames[0].size() >= 6; ++i)
  {
    // Bytes 2 to 5, lowest first. Without the cast to unsigned char, a byte from 0x80 up could be
    // sign-extended and set all higher bits of the id.
    id |= static_cast<std::uint32_t>(static_cast<unsigned char>(frames[0][2 + i])) << (8 * i);
  }
  return id;
}

std::string FakeExecutor::Request::payload() const
{
  return frames.size() > 1 ? frames[1] : std::string();
}

FakeExecutor::FakeExecutor()
{
  // The system chooses the first port, so the next one may be taken. Then both sockets are closed
  // at the end of the round and a new pair is tried. The members are set only once both binds have
  // worked, which is why `_publisher` can end the loop.
  for (int attempt = 0; attempt < kBindAttempts && !_publisher; ++attempt)
  {
    auto replier = std::make_unique<zmq::socket_t>(_context, zmq::socket_type::rep);
    // Unsent messages are dropped on close; otherwise destroying the context could wait for a
    // client that has gone.
    replier->set(zmq::sockopt::linger, 0);
    replier->set(zmq::sockopt::rcvtimeo, kServeTimeoutMs);
    replier->bind("tcp://127.0.0.1:*");
    const int port = boundPort(*replier);
    auto publisher = std::make_unique<zmq::socket_t>(_context, zmq::socket_type::xpub);
    publisher->set(zmq::sockopt::linger, 0);
    // Reports repeated subscriptions to the same topic too; by default only the first would
    // arrive, and waitForSubscribers would count too few.
    publisher->set(zmq::sockopt::xpub_verbose, 1);
    // Floods of notices go out whole; only the subscriber's queue may drop some.
    publisher->set(zmq::sockopt::sndhwm, 0);
    try
    {
      publisher->bind(endpoint(port + 1));
    }
    catch (const zmq::error_t&)
    {
      continue;  // the next port is taken: try another pair
    }
    _replier = std::move(replier);
    _publisher = std::move(publisher);
    _port = port;
  }
  if (!_publisher)
  {
    throw std::runtime_error("no free pair of loopback ports");
  }
  // Started last, because serve uses the replier at once. From here on that socket belongs to the
  // server thread.
  _server = std::thread([this] { serve(); });
}

FakeExecutor::~FakeExecutor()
{
  {
    // Setting the flag under the lock keeps a sleeper from missing the wake-up between its test of
    // the flag and its wait.
    const std::lock_guard lock(_mutex);
    _stopping = true;
  }
  _changed.notify_all();
  // The thread must have ended before the sockets and the mutex it uses are destroyed.
  _server.join();
}

void FakeExecutor::setProtocol(std::uint8_t protocol)
{
  const std::lock_guard lock(_mutex);
  _protocol = protocol;
}

void FakeExecutor::setTreeId(const TreeId& id)
{
  const std::lock_guard lock(_mutex);
  _tree_id = id;
}

void FakeExecutor::setTreeXml(std::string xml)
{
  const std::lock_guard lock(_mutex);
  _tree_xml = std::move(xml);
}

void FakeExecutor::setStatusFrame(std::string frame)
{
  const std::lock_guard lock(_mutex);
  _status_frame = std::move(frame);
}

void FakeExecutor::setBlackboard(nlohmann::json blackboard)
{
  const std::lock_guard lock(_mutex);
  _blackboard = std::move(blackboard);
}

void FakeExecutor::setHooksDump(std::string json_text)
{
  const std::lock_guard lock(_mutex);
  _hooks_dump = std::move(json_text);
}

void FakeExecutor::setReferenceTime(std::string reference)
{
  const std::lock_guard lock(_mutex);
  _reference_time = std::move(reference);
}

void FakeExecutor::queueTransitions(std::string frame)
{
  const std::lock_guard lock(_mutex);
  _transitions.push_back(std::move(frame));
}

void FakeExecutor::setHandler(char type, Handler handler)
{
  const std::lock_guard lock(_mutex);
  _handlers[type] = std::move(handler);
}

void FakeExecutor::clearHandler(char type)
{
  const std::lock_guard lock(_mutex);
  _handlers.erase(type);
}

std::string FakeExecutor::replyHeader(const Request& request) const
{
  const std::lock_guard lock(_mutex);
  std::string header = LittleEndian(_protocol, 1);
  header += request.type();
  header += LittleEndian(request.id(), 4);
  // With the 16 bytes of the tree id the header has 1 + 1 + 4 + 16 = 22 bytes.
  header.append(_tree_id.data(), _tree_id.size());
  return header;
}

FakeExecutor::Reply FakeExecutor::defaultReply(const Request& request)
{
  // Built before the lock is taken: replyHeader locks the same mutex, which is not recursive.
  const std::string header = replyHeader(request);
  const std::lock_guard lock(_mutex);
  switch (request.type())
  {
    case 'T': return {{header, _tree_xml}};
    case 'S': return {{header, _status_frame}};
    case 'B':
    {
      const std::vector<std::uint8_t> packed = nlohmann::json::to_msgpack(_blackboard);
      return {{header, std::string(packed.begin(), packed.end())}};
    }
    case 't':
    {
      std::string frame;
      // Each request uses up one queued frame, oldest first.
      if (!_transitions.empty())
      {
        frame = std::move(_transitions.front());
        _transitions.erase(_transitions.begin());
      }
      return {{header, frame}};
    }
    case 'D': return {{header, _hooks_dump}};
    case 'r':
      if (request.payload() == "start")
      {
        return {{header, _reference_time}};
      }
      // Other payloads of this type are only acknowledged, with a header and no second frame.
      return {{header}};
    case 'I':
    case 'R':
    case 'U':
    case 'A':
    case 'X': return {{header}};
    default: return {{"error"}};
  }
}

std::vector<FakeExecutor::Request> FakeExecutor::requests() const
{
  // Returns a copy, so the caller can read it while the server records more.
  const std::lock_guard lock(_mutex);
  return _requests;
}

std::size_t FakeExecutor::count(char type) const
{
  const std::lock_guard lock(_mutex);
  return static_cast<std::size_t>(
    std::count_if(_requests.begin(), _requests.end(), [type](const Request& r) { return r.type() == type; }));
}

bool FakeExecutor::waitFor(const std::function<bool(const std::vector<Request>&)>& done,
                           std::chrono::milliseconds timeout) const
{
  std::unique_lock lock(_mutex);
  // `done` runs with the mutex held, so it must look only at the list it is given; calling count
  // or requests in it would deadlock. On a timeout the result is what `done` says at that moment.
  return _changed.wait_for(lock, timeout, [&] { return done(_requests); });
}

bool FakeExecutor::waitForCount(char type, std::size_t count, std::chrono::milliseconds timeout) const
{
  return waitFor(
    [&](const std::vector<Request>& requests) {
      return static_cast<std::size_t>(std::count_if(requests.begin(), requests.end(),
                                                    [type](const Request& r) { return r.type() == type; })) >= count;
    },
    timeout);
}

bool FakeExecutor::waitForSubscribers(int count, std::chrono::milliseconds timeout)
{
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  _publisher->set(zmq::sockopt::rcvtimeo, kServeTimeoutMs);
  // The count carries over between calls and unsubscribing does not lower it: to wait for a second
  // subscription after a first, ask for 2.
  while (_subscriptions < count && std::chrono::steady_clock::now() < deadline)
  {
    zmq::message_t message;
    // A subscription starts with byte 1, an unsubscription with byte 0.
    if (_publisher->recv(message) && message.size() > 0 && *message.data<char>() == 1)
    {
      ++_subscriptions;
    }
  }
  return _subscriptions >= count;
}

void FakeExecutor::publish(const std::vector<std::string>& frames)
{
  std::vector<zmq::const_buffer> parts;
  for (const std::string& frame : frames)
  {
    parts.emplace_back(frame.data(), frame.size());
  }
  zmq::send_multipart(*_publisher, parts);
}

int FakeExecutor::unusedPort()
{
  const FakeExecutor probe;
  // The number is read before the probe's destructor releases both ports.
  return probe.port();
}

void FakeExecutor::sleepUnlessStopping(std::chrono::milliseconds delay)
{
  std::unique_lock lock(_mutex);
  // Each new request signals the same condition; the predicate then resumes the wait, so only
  // stopping shortens the delay.
  _changed.wait_for(lock, delay, [this] { return _stopping; });
}

void FakeExecutor::serve()
{
  for (;;)
  {
    {
      const std::lock_guard lock(_mutex);
      if (_stopping)
      {
        return;
      }
    }
    std::vector<zmq::message_t> message;
    // Empty after the receive timeout: go round again to test the stop flag.
    if (!zmq::recv_multipart(*_replier, std::back_inserter(message)))
    {
      continue;
    }
    Request request;
    for (const zmq::message_t& frame : message)
    {
      request.frames.push_back(frame.to_string());
    }
    // Copied under the lock but called without it, so a handler may itself call defaultReply or
    // setHandler, and clearing it meanwhile does not destroy the running copy.
    Handler handler;
    {
      const std::lock_guard lock(_mutex);
      _requests.push_back(request);
      if (const auto found = _handlers.find(request.type()); found != _handlers.end())
      {
        handler = found->second;
      }
    }
    // Waiters wake before the reply is sent, so a test can see a request that its client still
    // waits on.
    _changed.notify_all();
    Reply reply = handler ? handler(request) : defaultReply(request);
    sleepUnlessStopping(reply.delay);
    // A REP socket must answer before it can receive again, so even an empty reply sends one
    // frame.
    if (reply.frames.empty())
    {
      reply.frames.push_back("error");
    }
    std::vector<zmq::const_buffer> parts;
    for (const std::string& frame : reply.frames)
    {
      parts.emplace_back(frame.data(), frame.size());
    }
    zmq::send_multipart(*_replier, parts);
  }
}
