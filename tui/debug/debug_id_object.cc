/*
 * Writes the opening of a line's object and reads one back, with `id` taken out on its own and the
 * other members moved aside until the closing brace.
 */
#include "tui/debug/debug_id_object.h"

#include "protocol/codec.h"
#include "protocol/decode_error.h"
#include "protocol/json_writer.h"

namespace kov::tui::debug {

std::string open_id_object(std::uint32_t id) {
  std::string out;
  out.reserve(128);
  out += "{\"id\":";
  protocol::write_u64(out, id);
  return out;
}

void IdObjectVisitor::name(std::string_view name) {
  if (name == "id" && seen_id_) throw protocol::duplicate_field("id");
}

void IdObjectVisitor::value(protocol::json::Member& member) {
  if (member.name == "id") {
    protocol::codec::decode(protocol::codec::desc_of<std::uint32_t>(), member.value, &id_);
    // A separate flag because id_ starts at 0, so a sent id of 0 would look like none.
    seen_id_ = true;
  } else {
    held_.push_back(std::move(member));
  }
}

void IdObjectVisitor::end() {
  if (!seen_id_) throw protocol::missing_field("id");
  finish(id_, held_);
}

void IdObjectVisitor::other(protocol::json::Value& value) {
  throw protocol::invalid_type(value, expected_);
}

}  // namespace kov::tui::debug
