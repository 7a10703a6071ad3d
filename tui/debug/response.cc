/*
 * Encodes and decodes debug replies, whose outcome is told by the member present and not by a tag.
 * The visitor collects the members, then tries `ok` and after it `err`, each attempt giving an
 * optional. Decoding failures inside an attempt become an empty optional, so an error reaches the
 * caller from here when neither attempt yields a body.
 */
#include "tui/debug/response.h"

#include <optional>
#include <vector>

#include "common/error.h"
#include "protocol/decode_error.h"
#include "protocol/json_reader.h"
#include "protocol/json_writer.h"
#include "tui/debug/debug_id_object.h"

namespace kov::tui::debug {

namespace debug_ok {
// Has no fields, so an acknowledgement is written as an empty object.
KOV_RECORD(Ack, "Ack", lenient)
}  // namespace debug_ok

KOV_EXTERNAL_UNION(TuiDebugOk, "TuiDebugOk", struct_variant("ack", "Ack"),
                   newtype_variant("capture", "Capture"), newtype_variant("state", "State"))

namespace {

using protocol::json::Member;
using protocol::json::Type;
using protocol::json::Value;

constexpr std::size_t kCaptureMembers = 4;

// The one member called `name` among `members`, or none when it is missing or repeated.
Value* only_member(std::vector<Member>& members, std::string_view name) {
  Value* found = nullptr;
  for (Member& m : members) {
    if (m.name != name) continue;
    // A repeated member counts as unusable, not as first or last wins: two `ok` beside one good
    // `err` decode as the failure.
    if (found) return nullptr;
    found = &m.value;
  }
  return found;
}

std::optional<TuiDebugOk> try_ok(std::vector<Member>& members) {
  Value* ok = only_member(members, "ok");
  if (!ok) return std::nullopt;
  // A capture listed as an array needs all of its members, `styled` included.
  if (ok->type == Type::object && ok->object.size() == 1 && ok->object[0].name == "capture" &&
      ok->object[0].value.type == Type::array &&
      ok->object[0].value.array.size() != kCaptureMembers) {
    return std::nullopt;
  }
  try {
    return protocol::codec::from_value<TuiDebugOk>(*ok);
  } catch (const common::Error&) {
    // The detailed reason is dropped so that finish can still try `err`; if that fails too, its
    // general message is what the caller sees.
    return std::nullopt;
  }
}

// Mirrors try_ok, with no array length to check beforehand.
std::optional<TuiDebugError> try_err(std::vector<Member>& members) {
  Value* err = only_member(members, "err");
  if (!err) return std::nullopt;
  try {
    return protocol::codec::from_value<TuiDebugError>(*err);
  } catch (const common::Error&) {
    return std::nullopt;
  }
}

class ResponseVisitor final : public IdObjectVisitor {
 public:
  ResponseVisitor() : IdObjectVisitor("struct TuiDebugResponse") {}

  TuiDebugResponse result;

 private:
  void finish(std::uint32_t id, std::vector<Member>& members) override {
    result.id = id;
    // A malformed `ok` does not end the decoding: try_err still runs and may supply the body.
    if (auto ok = try_ok(members)) {
      result.body.value = TuiDebugResponseBody::Ok{std::move(*ok)};
    } else if (auto err = try_err(members)) {
      result.body.value = TuiDebugResponseBody::Err{std::move(*err)};
    } else {
      throw common::Error("data did not match any variant of untagged enum TuiDebugResponseBody");
    }
  }
};

}  // namespace

std::string encode_debug_response(const TuiDebugResponse& response) {
  std::string out = open_id_object(response.id);
  if (const auto* ok = std::get_if<TuiDebugResponseBody::Ok>(&response.body.value)) {
    out += ",\"ok\":";
    protocol::codec::write_json(out, ok->ok);
  } else {
    out += ",\"err\":";
    // The body has two alternatives and Ok was ruled out above, so this get finds Err.
    protocol::codec::write_json(out, std::get<TuiDebugResponseBody::Err>(response.body.value).err);
  }
  out += '}';
  return out;
}

TuiDebugResponse parse_debug_response(std::string_view line) {
  ResponseVisitor visitor;
  protocol::json::read_object(line, visitor);
  return std::move(visitor.result);
}

}  // namespace kov::tui::debug
