// The requests of the monitor protocol, one exchange each.
#include "monitor/zmq_communication_manager.h"

#include <algorithm>
#include <string>

using vantu::Monitor::Hook;
using vantu::Monitor::RequestType;

namespace
{

// The second frame of a reply, which the operations that read one cannot do without.
vantu::Expected<std::string_view> payloadOf(const ZMQCommunicationManager::Reply& reply)
{
  // The payload is frame 1, after the header in frame 0, so a reply of one frame is an error here.
  if (reply.size() < 2)
  {
    return std::unexpected("Reply without payload");
  }
  // The view points into the reply's own frame, so the caller has to keep the reply alive for as
  // long as it reads the payload.
  return reply[1].to_string_view();
}

// Separate from checkHook because removal and unlocking send the position but not the mode, and so
// have no reason to refuse a hook for its mode.
vantu::Valid checkPosition(const Hook& hook)
{
  if (!Hook::isValidPosition(hook.position))
  {
    return std::unexpected("Hook position out of range: " + std::to_string(static_cast<int>(hook.position)));
  }
  return {};
}

vantu::Valid checkStatus(const Hook& hook)
{
  if (!vantu::Monitor::IsKnownStatus(hook.desired_status))
  {
    return std::unexpected("Hook status out of range: " + std::to_string(static_cast<int>(hook.desired_status)));
  }
  return {};
}

// A robot acts on what the hook says: nothing outside the protocol's values goes out.
vantu::Valid checkHook(const Hook& hook)
{
  // Mode, position and status are tested in that order, and the first one out of range decides the
  // error text.
  if (!Hook::isValidMode(hook.mode))
  {
    return std::unexpected("Hook mode out of range: " + std::to_string(static_cast<int>(hook.mode)));
  }
  if (vantu::Valid position = checkPosition(hook); !position)
  {
    return position;
  }
  return checkStatus(hook);
}

// Reduces an exchange to success or its error, for the requests whose reply frames nobody reads.
vantu::Valid withoutValue(const vantu::Expected<ZMQCommunicationManager::Reply>& reply)
{
  if (!reply)
  {
    return std::unexpected(reply.error());
  }
  return {};
}

}  // namespace

// Sends the header, plus the payload as a second frame when there is one, and hands back the reply
// once its header has passed `check`. With HeaderCheck::None the reply comes back unexamined and
// `wrong_header` is not read, which is why the recording requests can pass nullptr for it.
vantu::Expected<ZMQCommunicationManager::Reply> ZMQCommunicationManager::exchange(
  RequestType type, std::optional<std::string> payload, HeaderCheck check, const char* wrong_header,
  bool needs_connection)
{
  // Kept after serializing, since the reply must echo this same header to be accepted below.
  const vantu::Monitor::RequestHeader header(type);
  std::vector<std::string> request{vantu::Monitor::SerializeHeader(header)};
  if (payload)
  {
    request.push_back(std::move(*payload));
  }
  vantu::Expected<Reply> reply = sendRequest(std::move(request), needs_connection);
  if (!reply || check == HeaderCheck::None)
  {
    return reply;
  }
  const std::optional<vantu::Monitor::ReplyHeader> answer =
    vantu::Monitor::DeserializeReplyHeader(reply->front().to_string_view());
  // A header that cannot be decoded leaves `answer` empty and counts as a mismatch, just like the
  // echo of another request.
  bool matches = answer && answer->request == header;
  if (matches && check == HeaderCheck::WithTreeId)
  {
    // The lock covers only the comparison with _tree_uuid, which fetchTreeXML replaces; it is not
    // held while the request is under way.
    const std::lock_guard lock(_data_mutex);
    matches = answer->tree_id == _tree_uuid;
  }
  if (!matches)
  {
    return std::unexpected(wrong_header);
  }
  return reply;
}

// Takes _data_mutex itself; the methods here call it while they do not hold that lock.
int ZMQCommunicationManager::serverProtocol() const
{
  const std::lock_guard lock(_data_mutex);
  return _server_protocol;
}

// Asks for TypeAndId rather than WithTreeId, because this reply is what brings the tree id in:
// compared with the stored id, a new tree would be refused. The later WithTreeId exchanges depend
// on the id stored here.
vantu::Valid ZMQCommunicationManager::fetchTreeXML()
{
  const vantu::Expected<Reply> reply =
    exchange(RequestType::FULLTREE, std::nullopt, HeaderCheck::TypeAndId, "Fetch FullTree: Wrong ReplyHeader");
  if (!reply)
  {
    return std::unexpected(reply.error());
  }
  // The optional can be dereferenced because exchange has already decoded this same frame
  // successfully under TypeAndId.
  const vantu::Monitor::ReplyHeader header = *vantu::Monitor::DeserializeReplyHeader(reply->front().to_string_view());
  const vantu::Expected<std::string_view> xml = payloadOf(*reply);

  const std::lock_guard lock(_data_mutex);
  // Stored before the tests below, so after an incompatible server or a missing payload the
  // protocol is the new one while tree, id and _tree_changed keep their former values.
  _server_protocol = header.request.protocol;
  if (_server_protocol > vantu::Monitor::kHighestServerProtocol)
  {
    return std::unexpected("Not compatible with server protocol " + std::to_string(_server_protocol));
  }
  if (!xml)
  {
    return std::unexpected(xml.error());
  }
  const QString tree = QString::fromUtf8(xml->data(), static_cast<qsizetype>(xml->size()));
  // Has to be computed before the two assignments that follow, which overwrite what it compares. A
  // new id with identical XML counts as a change too; resumeRecording reads the result.
  _tree_changed = header.tree_id != _tree_uuid || tree != _tree_xml_string;
  _tree_uuid = header.tree_id;
  _tree_xml_string = tree;
  return {};
}

vantu::Valid ZMQCommunicationManager::fetchStatusUpdate()
{
  const vantu::Expected<Reply> reply =
    exchange(RequestType::STATUS, std::nullopt, HeaderCheck::WithTreeId, "Fetch Status: Wrong ReplyHeader");
  if (!reply)
  {
    return std::unexpected(reply.error());
  }
  const vantu::Expected<std::string_view> frame = payloadOf(*reply);
  if (!frame)
  {
    return std::unexpected(frame.error());
  }
  // The frame is decoded before posting, because its view ends with `reply` when this method
  // returns.
  post([this, statuses = vantu::Monitor::DecodeStatusFrame(*frame)] { emit statusReady(statuses); });
  return {};
}

vantu::Valid ZMQCommunicationManager::fetchBlackboard()
{
  // Copied under the lock so that the exchange can run without holding it.
  QStringList trees;
  {
    const std::lock_guard lock(_data_mutex);
    trees = _blackboard_tree_fullpaths;
  }
  // With no trees selected nothing is sent and no signal is emitted, yet the call succeeds.
  if (trees.isEmpty())
  {
    return {};
  }
  // All paths travel in one payload separated by semicolons: "Main" and "Main/Sub" become
  // "Main;Main/Sub".
  const vantu::Expected<Reply> reply = exchange(RequestType::BLACKBOARD, trees.join(';').toStdString(),
                                                HeaderCheck::WithTreeId, "Fetch Blackboard: Wrong ReplyHeader");
  if (!reply)
  {
    return std::unexpected(reply.error());
  }
  const vantu::Expected<std::string_view> frame = payloadOf(*reply);
  if (!frame)
  {
    return std::unexpected(frame.error());
  }
  // Unlike the status frame, this decoding can fail, and its error is returned instead of a signal
  // being posted.
  vantu::Expected<vantu::Monitor::Blackboard> blackboard = vantu::Monitor::DecodeBlackboard(*frame);
  if (!blackboard)
  {
    return std::unexpected(blackboard.error());
  }
  post([this, value = std::move(*blackboard)] { emit blackboardReady(value); });
  return {};
}

vantu::Valid ZMQCommunicationManager::fetchLogTransitions()
{
  // Read before the request, so that a stop or a new start during the exchange already makes this
  // batch outdated when it is delivered.
  const std::uint64_t generation = _recording_generation;
  const vantu::Expected<Reply> reply = exchange(RequestType::GET_TRANSITIONS, std::nullopt, HeaderCheck::WithTreeId,
                                                "Fetch Transitions: Wrong ReplyHeader");
  if (!reply)
  {
    return std::unexpected(reply.error());
  }
  const vantu::Expected<std::string_view> frame = payloadOf(*reply);
  if (!frame)
  {
    return std::unexpected(frame.error());
  }
  std::vector<vantu::LogTransition> transitions = vantu::Monitor::DecodeTransitionFrame(*frame);
  if (!transitions.empty())
  {
    // Timestamps arrive relative to the executor's latest reference time; the offset moves them
    // onto the first one. With an offset of 500, a transition at 20 is passed on as 520.
    const Microseconds offset{_record_offset.load()};
    for (vantu::LogTransition& transition : transitions)
    {
      transition.timestamp += offset;
    }
    // Taken from the last record after shifting, so it lies on the first recording's time line;
    // restartRecording uses it as the start of the gap.
    _last_transition_time = transitions.back().timestamp.count();
    // Raised before posting, as the posted function lowers it again, and before the move below
    // empties the vector whose size is needed.
    _queued_transitions += transitions.size();
    post([this, generation, records = std::move(transitions)] {
      // A batch from a recording that has since been stopped or replaced is dropped, so its
      // transitions do not mix with the new ones.
      if (generation == _recording_generation)
      {
        for (const vantu::LogTransition& transition : records)
        {
          emit transitionRecorded(transition);
        }
      }
      // Lowered for a dropped batch as well, or the count would stay too high for good.
      _queued_transitions -= records.size();
    });
  }
  return {};
}

// The connection is checked before the hook, so a caller that is offline gets that error even for
// a hook with bad values. The hook must not be null. The final `true` passes the demand for a
// connection on to sendRequest.
vantu::Valid ZMQCommunicationManager::insertHook(Hook::Ptr hook)
{
  if (vantu::Valid ready = requireConnected(); !ready)
  {
    return ready;
  }
  if (vantu::Valid valid = checkHook(*hook); !valid)
  {
    return valid;
  }
  nlohmann::json json;
  hook->toJson(json);
  return withoutValue(
    exchange(RequestType::HOOK_INSERT, json.dump(), HeaderCheck::WithTreeId, "insertHook: Wrong ReplyHeader", true));
}

// Only position and uid identify the hook to remove, so its mode and status are neither sent nor
// checked.
vantu::Valid ZMQCommunicationManager::removeHook(Hook::Ptr hook)
{
  if (vantu::Valid ready = requireConnected(); !ready)
  {
    return ready;
  }
  if (vantu::Valid valid = checkPosition(*hook); !valid)
  {
    return valid;
  }
  const nlohmann::json json{{"position", static_cast<int>(hook->position)}, {"uid", hook->node_uid}};
  return withoutValue(
    exchange(RequestType::HOOK_REMOVE, json.dump(), HeaderCheck::WithTreeId, "removeHook: Wrong ReplyHeader", true));
}

vantu::Valid ZMQCommunicationManager::unlockBreakpoint(Hook::Ptr hook, bool remove)
{
  if (vantu::Valid ready = requireConnected(); !ready)
  {
    return ready;
  }
  if (vantu::Valid valid = checkPosition(*hook); !valid)
  {
    return valid;
  }
  if (vantu::Valid valid = checkStatus(*hook); !valid)
  {
    return valid;
  }
  // The status goes out as its name and the position as a number; both were checked above, before
  // either conversion.
  const nlohmann::json json{
    {"desired_status", BT::toStr(hook->desired_status)},
    {"position", static_cast<int>(hook->position)},
    {"remove_when_done", remove},
    {"uid", hook->node_uid},
  };
  return withoutValue(
    exchange(RequestType::BREAKPOINT_UNLOCK, json.dump(), HeaderCheck::WithTreeId, "unlockHook: Wrong ReplyHeader",
             true));
}

// Ignoring the connection state lifts both barriers: the check here is skipped and sendRequest is
// told not to need a connection.
vantu::Valid ZMQCommunicationManager::removeAllHooks(bool ignoreConnectionState)
{
  if (!ignoreConnectionState)
  {
    if (vantu::Valid ready = requireConnected(); !ready)
    {
      return ready;
    }
  }
  return withoutValue(exchange(RequestType::REMOVE_ALL_HOOKS, std::nullopt, HeaderCheck::WithTreeId,
                               "removeAllHooks: Wrong ReplyHeader", !ignoreConnectionState));
}

// The request is a header alone, and the matching reply header is its whole acknowledgement.
vantu::Valid ZMQCommunicationManager::disableAllHooks()
{
  if (vantu::Valid ready = requireConnected(); !ready)
  {
    return ready;
  }
  return withoutValue(exchange(RequestType::DISABLE_ALL_HOOKS, std::nullopt, HeaderCheck::WithTreeId,
                               "disableAllHooks: Wrong ReplyHeader"));
}

vantu::Expected<ZMQCommunicationManager::HooksMap> ZMQCommunicationManager::fetchHooks()
{
  if (vantu::Valid ready = requireConnected(); !ready)
  {
    return std::unexpected(ready.error());
  }
  const vantu::Expected<Reply> reply =
    exchange(RequestType::HOOKS_DUMP, std::nullopt, HeaderCheck::WithTreeId, "fetch hooks: Wrong ReplyHeader");
  if (!reply)
  {
    return std::unexpected(reply.error());
  }
  const vantu::Expected<std::string_view> text = payloadOf(*reply);
  if (!text)
  {
    return std::unexpected(text.error());
  }
  const vantu::Expected<nlohmann::json> parsed = vantu::Monitor::ParseJsonText(*text);
  if (!parsed)
  {
    return std::unexpected(parsed.error());
  }
  // Filled element by element and returned only when all were read; an exception from one
  // malformed hook discards the map and becomes the error.
  HooksMap hooks;
  try
  {
    // The elements of an array, the values of an object, nothing for null.
    for (const nlohmann::json& element : *parsed)
    {
      Hook hook;
      hook.fromJson(element);
      // Keyed by node uid: a later element with the same uid replaces the earlier one.
      hooks[hook.node_uid] = hook;
    }
  }
  catch (const nlohmann::json::exception& error)
  {
    return std::unexpected(error.what());
  }
  return hooks;
}

vantu::Expected<std::pair<QString, QString>> ZMQCommunicationManager::startRecording()
{
  // A second consumer joins the running recording: it gets the same tree and first reference time,
  // and no request is sent.
  if (_recording)
  {
    const std::lock_guard lock(_data_mutex);
    return std::pair{_tree_xml_string, _record_ref_time};
  }
  if (vantu::Valid ready = requireConnected(); !ready)
  {
    return std::unexpected(ready.error());
  }
  if (serverProtocol() < vantu::Monitor::kRecordingProtocol)
  {
    return std::unexpected("This server doesn't support recording.");
  }
  // The reply is taken without a header check; its payload is the reference time from which the
  // executor counts.
  const vantu::Expected<Reply> reply = exchange(RequestType::TOGGLE_RECORDING, "start", HeaderCheck::None, nullptr);
  if (!reply)
  {
    return std::unexpected(reply.error());
  }
  const vantu::Expected<std::string_view> reference = payloadOf(*reply);
  if (!reference)
  {
    return std::unexpected(reference.error());
  }
  const std::lock_guard lock(_data_mutex);
  _record_ref_time = QString::fromUtf8(reference->data(), static_cast<qsizetype>(reference->size()));
  // Times of a new recording count from its own reference, so the shift and last time of an
  // earlier one must not carry over.
  _record_offset = 0;
  _last_transition_time = 0;
  // Makes batches still queued from an earlier recording be dropped on delivery.
  ++_recording_generation;
  _recording = true;
  return std::pair{_tree_xml_string, _record_ref_time};
}

// The executor may have kept recording through the drop, or have been started anew: what it
// kept is fetched first, then it is asked to record, and a new reference time shifts the times
// that follow onto the first one.
vantu::Valid ZMQCommunicationManager::resumeRecording()
{
  const bool wanted = _logging_file || _logging_live;
  bool changed = false;
  {
    // The flag describes the latest fetchTreeXML that succeeded, so the tree has to be fetched on
    // the new connection before recording is resumed.
    const std::lock_guard lock(_data_mutex);
    changed = _tree_changed;
  }
  if (!wanted || changed)
  {
    // Its transitions would name other nodes by the same uids.
    if (wanted)
    {
      endRecording(tr("the executor runs another tree"));
    }
    _recording = false;
    // No "stop" is sent from this branch; it leaves the flag set and reports success.
    _stop_owed = true;
    return {};
  }
  // Must precede the restart: the kept transitions still need the old offset, and their last time
  // becomes the start of the gap. On failure _recording stays set, so a later attempt can resume.
  if (vantu::Valid kept = fetchLogTransitions(); !kept)
  {
    return kept;
  }
  if (serverProtocol() < vantu::Monitor::kRecordingProtocol)
  {
    _recording = false;
    endRecording(tr("this server doesn't support recording"));
    return {};
  }
  return restartRecording();
}

vantu::Valid ZMQCommunicationManager::restartRecording()
{
  const vantu::Expected<Reply> reply = exchange(RequestType::TOGGLE_RECORDING, "start", HeaderCheck::None, nullptr);
  // Folds a failed exchange and a reply without payload into one error, which is then sorted in a
  // single place.
  const vantu::Expected<std::string_view> reference =
    reply ? payloadOf(*reply) : vantu::Expected<std::string_view>(std::unexpected(reply.error()));
  if (!reference)
  {
    // Without an answer the next connection tries again; a refusal is final.
    if (isNoAnswer(reference.error()))
    {
      return std::unexpected(reference.error());
    }
    _recording = false;
    endRecording(tr("the executor did not record again: %1").arg(QString::fromStdString(reference.error())));
    return {};
  }
  bool read = false;
  // Text that is no number leaves `read` false, and the old offset is then kept.
  const std::int64_t restarted = QString::fromUtf8(reference->data(), qsizetype(reference->size())).toLongLong(&read);
  std::int64_t first = 0;
  {
    const std::lock_guard lock(_data_mutex);
    first = _record_ref_time.toLongLong();
  }
  // The end of what was received, on the first recording's time line. With a first reference of
  // 1000, offset 0 and a last transition at 300, a new reference of 1500 gives offset 500 and a
  // gap from 300 to 500. If a later restart answers 1500 again, it equals 1000 + 500 and the
  // offset stays.
  const std::int64_t from = _last_transition_time;
  // A reference time that is no number, or the one before, tells of no new recording.
  const std::int64_t offset = read && restarted != first + _record_offset ? restarted - first : _record_offset.load();
  // The maximum keeps the gap from running backwards when the last transition lies beyond the new
  // offset; with an unchanged offset the gap is empty.
  const std::int64_t to = offset != _record_offset ? std::max(from, offset) : from;
  _record_offset = offset;
  post([this, from, to] { emit recordingResumed(from, to); });
  return {};
}

// Only announces the end; clearing _recording is left to the callers.
void ZMQCommunicationManager::endRecording(const QString& reason)
{
  post([this, reason] { emit recordingEnded(reason); });
}

// A server below the recording protocol is sent nothing, and that counts as success. Claims and
// _recording are not looked at here, which is stopRecording's part.
vantu::Valid ZMQCommunicationManager::sendStopRecording()
{
  if (serverProtocol() < vantu::Monitor::kRecordingProtocol)
  {
    return {};
  }
  return withoutValue(exchange(RequestType::TOGGLE_RECORDING, "stop", HeaderCheck::None, nullptr));
}

vantu::Valid ZMQCommunicationManager::stopRecording()
{
  // While either consumer still holds a claim the recording goes on: with file and live logging
  // both active, stopping live returns here and the file keeps receiving transitions. Each early
  // return is a success and leaves _recording as it was.
  if (_logging_live || _logging_file || !_recording || !isConnected() ||
      serverProtocol() < vantu::Monitor::kRecordingProtocol)
  {
    return {};
  }
  // Both changes come before the request, so even if "stop" fails the recording is over on this
  // side and queued batches are dropped.
  _recording = false;
  ++_recording_generation;
  return sendStopRecording();
}

// A failed start leaves no claim on the recording behind, or the other consumer's stop would
// never send "stop".
vantu::Expected<std::pair<QString, QString>> ZMQCommunicationManager::claimRecording(std::atomic<bool>& claim)
{
  auto started = startRecording();
  claim = started.has_value();
  return started;
}

vantu::Valid ZMQCommunicationManager::releaseRecording(std::atomic<bool>& claim)
{
  // Cleared first, because stopRecording returns early while either claim is set.
  claim = false;
  return stopRecording();
}

// File and live logging each have their own claim on the one shared recording, so whichever starts
// second receives the first one's reference time.
vantu::Expected<std::pair<QString, QString>> ZMQCommunicationManager::startLoggingFile()
{
  return claimRecording(_logging_file);
}

vantu::Valid ZMQCommunicationManager::stopLoggingFile()
{
  return releaseRecording(_logging_file);
}

vantu::Expected<std::pair<QString, QString>> ZMQCommunicationManager::startLoggingLive()
{
  return claimRecording(_logging_live);
}

vantu::Valid ZMQCommunicationManager::stopLoggingLive()
{
  return releaseRecording(_logging_live);
}
