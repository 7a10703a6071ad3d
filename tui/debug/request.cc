/*
 * Translates debug requests between their JSON line and the typed body. Encoding writes the id,
 * the command name and then that command's own member. Decoding lets the visitor collect the
 * members first, because "command" may stand anywhere in the object, and then picks the body type
 * by command index. That index ties three things together: the order of kCommands, the cases of
 * decode_body and the alternatives of the body's variant, so a new command has to be added to them
 * in step.
 */
#include "tui/debug/request.h"

#include <array>
#include <vector>

#include "common/error.h"
#include "protocol/codec.h"
#include "protocol/decode_error.h"
#include "protocol/json_reader.h"
#include "protocol/json_writer.h"
#include "tui/debug/debug_id_object.h"

namespace kov::tui::debug {
namespace {

using protocol::json::Member;
using protocol::json::Type;
using protocol::json::Value;

// The commands in the order that also numbers them.
constexpr std::array<std::string_view, 5> kCommands = {"capture", "send-keys", "write-chars",
                                                       "state", "subscribe"};

// Both spellings end in the same index: "send-keys" and the number 1 each give 1.
std::size_t command_index(const Value& v) {
  if (v.type == Type::string) {
    for (std::size_t i = 0; i < kCommands.size(); ++i) {
      if (kCommands[i] == v.string) return i;
    }
    throw protocol::unknown_variant_error(v.string, kCommands);
  }
  if (v.type == Type::uint) {
    // Bounds the number before it is narrowed to an index, so decode_body receives 0 to 4.
    if (v.uint >= kCommands.size()) {
      throw protocol::invalid_integer(v.uint, false, "variant index 0 <= i < 5");
    }
    return static_cast<std::size_t>(v.uint);
  }
  throw protocol::invalid_type(v, "variant identifier");
}

// The one member a command takes: each other name refused, a repeat refused, the value decoded
// as T. Returns whether the member was present.
template <class T>
bool take_member(std::vector<Member>& members, std::string_view name, T& out) {
  const std::array<std::string_view, 1> allowed = {name};
  bool seen = false;
  for (Member& m : members) {
    // The id and the command must already be out of `members` here, or they would be refused as
    // unknown.
    if (m.name != name) throw protocol::unknown_field_error(m.name, allowed);
    if (seen) throw protocol::duplicate_field(name);
    seen = true;
    // `out` is written when the member is found and otherwise keeps the caller's default.
    protocol::codec::decode(protocol::codec::desc_of<T>(), m.value, &out);
  }
  return seen;
}

TuiDebugRequestBody decode_body(std::size_t command, std::vector<Member>& members) {
  switch (command) {
    case 0: {
      TuiDebugRequestBody::Capture capture;
      // The result is ignored because `styled` is optional: without it the capture stays plain.
      take_member(members, "styled", capture.styled);
      return {capture};
    }
    case 1: {
      TuiDebugRequestBody::SendKeys send;
      // Presence is what counts, so a request without "keys" fails instead of injecting nothing.
      if (!take_member(members, "keys", send.keys)) throw protocol::missing_field("keys");
      return {std::move(send)};
    }
    case 2: {
      TuiDebugRequestBody::WriteChars write;
      if (!take_member(members, "text", write.text)) throw protocol::missing_field("text");
      return {std::move(write)};
    }
    case 3:
      return {TuiDebugRequestBody::State{}};
    // Index 4, subscribe, is the one value left, since command_index throws for anything larger.
    default: {
      TuiDebugRequestBody::Subscribe subscribe;
      take_member(members, "styled", subscribe.styled);
      return {subscribe};
    }
  }
}

// Splits the collected members into the command and the rest once the object has been read.
class RequestVisitor final : public IdObjectVisitor {
 public:
  RequestVisitor() : IdObjectVisitor("struct TuiDebugRequest") {}

  TuiDebugRequest result;

 private:
  void finish(std::uint32_t id, std::vector<Member>& members) override {
    result.id = id;
    const Value* command = nullptr;
    std::vector<Member> rest;
    for (Member& m : members) {
      if (m.name == "command") {
        if (command) throw protocol::duplicate_field("command");
        // Points into `members`. It stays valid because the loop moves out other elements and does
        // not resize the vector.
        command = &m.value;
      } else {
        rest.push_back(std::move(m));
      }
    }
    if (!command) throw protocol::missing_field("command");
    // The command is resolved before the body is decoded, so an unknown command is reported ahead
    // of a fault in its members.
    result.body = decode_body(command_index(*command), rest);
  }
};

void write_styled(std::string& out, bool styled) {
  out += ",\"styled\":";
  protocol::write_bool(out, styled);
}

}  // namespace

std::string encode_debug_request(const TuiDebugRequest& request) {
  std::string out = open_id_object(request.id);
  out += ",\"command\":";
  const auto& body = request.body.value;
  // Looks the name up by the variant's active index, which is why the alternatives must follow the
  // order of kCommands.
  protocol::write_json_string(out, kCommands[body.index()]);
  if (const auto* capture = std::get_if<TuiDebugRequestBody::Capture>(&body)) {
    write_styled(out, capture->styled);
  } else if (const auto* send = std::get_if<TuiDebugRequestBody::SendKeys>(&body)) {
    out += ",\"keys\":";
    protocol::codec::write_json(out, send->keys);
  } else if (const auto* write = std::get_if<TuiDebugRequestBody::WriteChars>(&body)) {
    out += ",\"text\":";
    protocol::write_json_string(out, write->text);
  } else if (const auto* subscribe = std::get_if<TuiDebugRequestBody::Subscribe>(&body)) {
    write_styled(out, subscribe->styled);
  }
  // A state request adds no member of its own and closes right after its command.
  out += '}';
  return out;
}

TuiDebugRequest parse_debug_request(std::string_view line) {
  RequestVisitor visitor;
  protocol::json::read_object(line, visitor);
  return std::move(visitor.result);
}

}  // namespace kov::tui::debug
