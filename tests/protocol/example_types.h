#pragma once
// Test-only protocol types: the worked example of the codec declaration API (protocol/codec.h)
// and small payload unions that stand in for the real ones in envelope tests.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "protocol/codec.h"
#include "protocol/envelope.h"

namespace kov::protocol::example {

// A value enum.
enum class OpenHint { Stream, Fg };
KOV_CODEC_ENUM(OpenHint);

// A lenient record with required, optional, defaulted and left-out members.
struct PageInfo {
  std::uint64_t total = 0;
  std::uint64_t offset = 0;
  std::uint64_t limit = 0;
  bool has_more = false;
  KOV_CODEC(PageInfo);
};

struct StreamText {
  std::string text;
  bool truncated = false;
  std::optional<std::string> base64;  // left out when absent
  KOV_CODEC(StreamText);
};

struct Item {
  std::uint64_t index = 0;  // usize
  std::string source;
  std::optional<std::int32_t> exit_code;
  std::optional<std::uint64_t> failed_item_index;  // optional usize
  std::vector<std::uint8_t> data;                  // bytes
  std::vector<std::string> tags;
  std::map<std::string, std::string> env;
  KOV_CODEC(Item);
};

// An internally tagged union with integer tags (shaped like ScriptSource).
struct Inline {
  KOV_UNIT(Inline);
};
struct File {
  std::string path;
  KOV_CODEC(File);
};
struct ScriptSource : std::variant<Inline, File> {
  using variant::variant;
  KOV_CODEC(ScriptSource);
};

// An externally tagged union with a newtype variant (shaped like JobStatus).
enum class CancelReason { User, Timeout };
KOV_CODEC_ENUM(CancelReason);
struct Running {
  KOV_UNIT(Running);
};
struct Exited {
  std::int32_t code = 0;
  KOV_CODEC(Exited);
};
struct JobStatus : std::variant<Running, CancelReason, Exited> {
  using variant::variant;
  KOV_CODEC(JobStatus);
};

// ---- test-only payload unions for the envelope ----

namespace req {
struct Ping {
  KOV_CODEC(Ping);
};
struct Handshake {
  std::string session_id;
  std::string cwd;
  std::map<std::string, std::string> env;
  bool refresh = false;
  KOV_CODEC(Handshake);
};
struct SessionInfo {
  std::optional<std::string> selector;
  KOV_CODEC(SessionInfo);
};
struct ListJobs {
  std::optional<std::uint64_t> limit;
  KOV_CODEC(ListJobs);
};
struct FgInput {
  std::vector<std::uint8_t> data;
  KOV_CODEC(FgInput);
};
}  // namespace req

struct RequestPayload
    : std::variant<req::Handshake, req::SessionInfo, req::ListJobs, req::FgInput, req::Ping> {
  using variant::variant;
  KOV_CODEC(RequestPayload);
};

namespace ev {
struct ShuttingDown {
  std::string reason;
  KOV_CODEC(ShuttingDown);
};
struct ScriptFinished {
  std::string script_id;
  ScriptSource source;
  KOV_CODEC(ScriptFinished);
};
}  // namespace ev

struct EventPayload : std::variant<ev::ShuttingDown, ev::ScriptFinished> {
  using variant::variant;
  KOV_CODEC(EventPayload);
};

namespace ok {
struct Ack {
  KOV_CODEC(Ack);
};
struct Pong {
  std::string version;
  std::string instance_id;
  std::string generation_id;
  bool ready = true;
  std::uint32_t protocol_version = 0;
  std::vector<std::string> capabilities;
  KOV_CODEC(Pong);
};
struct Output {
  std::string id;
  std::string data;
  std::optional<std::string> base64;  // left out when absent
  KOV_CODEC(Output);
};
}  // namespace ok

struct OkPayload : std::variant<ok::Ack, PageInfo, std::vector<PageInfo>, ok::Pong, ok::Output> {
  using variant::variant;
  KOV_CODEC(OkPayload);
};

using Message = BasicMessage<RequestPayload, EventPayload, OkPayload>;
using Request = Message::Request;
using Response = Message::Response;
using Event = Message::Event;
using ResponsePayload = Message::ResponsePayload;

inline Message deserialize_message(std::string_view body) {
  return deserialize_message_as<Message>(body);
}

}  // namespace kov::protocol::example
