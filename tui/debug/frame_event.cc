/*
 * Writes a frame event through its record description, but reads one through a visitor that
 * read_object drives. For an object, name() picks the member, value() decodes into it and end()
 * looks for gaps; other() takes the array form. Both forms use the order of the record's fields as
 * the member index, so reordering them changes how arrays are read.
 */
#include "tui/debug/frame_event.h"

#include <array>

#include "common/error.h"
#include "protocol/decode_error.h"
#include "protocol/json_reader.h"

namespace kov::tui::debug {

KOV_RECORD(TuiDebugFrameEvent, "TuiDebugFrameEvent", strict,
           field("event", &TuiDebugFrameEvent::event), field("text", &TuiDebugFrameEvent::text),
           field("width", &TuiDebugFrameEvent::width), field("height", &TuiDebugFrameEvent::height),
           field("styled", &TuiDebugFrameEvent::styled).skip_if_none())

namespace {

using protocol::json::Member;
using protocol::json::Type;
using protocol::json::Value;

constexpr std::size_t kMembers = 5;
constexpr std::string_view kArrayExpectation = "struct TuiDebugFrameEvent with 5 elements";

// The index found here also addresses `seen_` and the description's `members`, so these must keep
// the same order.
std::size_t member_index(std::string_view name) {
  const auto& names = TuiDebugFrameEvent::kov_desc().member_names;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return i;
  }
  throw protocol::unknown_field_error(name, names);
}

void decode_member(std::size_t index, Value& value, TuiDebugFrameEvent& out) {
  // The description supplies the member's offset, which lets one decoder call write into a field
  // of whatever type.
  const auto& member = TuiDebugFrameEvent::kov_desc().members[index];
  protocol::codec::decode(member.type(), value, reinterpret_cast<char*>(&out) + member.offset);
}

class FrameEventVisitor final : public protocol::json::ObjectVisitor {
 public:
  void name(std::string_view name) override {
    current_ = member_index(name);
    // Checked before the value arrives, so a repeat cannot overwrite what was already decoded.
    if (seen_[current_]) throw protocol::duplicate_field(name);
    seen_[current_] = true;
  }
  void value(Member& member) override { decode_member(current_, member.value, result); }
  void end() override {
    const auto& names = TuiDebugFrameEvent::kov_desc().member_names;
    // Stops short of index 4, `styled`, which an object may leave out.
    for (std::size_t i = 0; i + 1 < kMembers; ++i) {
      if (!seen_[i]) throw protocol::missing_field(names[i]);
    }
  }
  void other(Value& value) override {
    if (value.type != Type::array) throw protocol::invalid_type(value, "struct TuiDebugFrameEvent");
    for (std::size_t i = 0; i < kMembers; ++i) {
      // Three elements decode as 0 to 2, then i = 3 throws with length 3. `styled` needs its place
      // here, unlike in an object.
      if (i >= value.array.size()) throw protocol::invalid_length(i, kArrayExpectation);
      decode_member(i, value.array[i], result);
    }
    if (value.array.size() > kMembers) throw common::Error("trailing characters");
  }

  TuiDebugFrameEvent result;

 private:
  std::size_t current_ = 0;
  std::array<bool, kMembers> seen_{};
};

}  // namespace

std::string encode_frame_event(const TuiDebugFrameEvent& event) {
  return protocol::codec::to_json(event);
}

TuiDebugFrameEvent parse_frame_event(std::string_view line) {
  FrameEventVisitor visitor;
  protocol::json::read_object(line, visitor);
  return std::move(visitor.result);
}

}  // namespace kov::tui::debug
