#pragma once
// The `id` member that leads every request and reply line of the debug socket: written first
// by the encoders, and read by one object visitor that decodes it as soon as it is read and
// holds every other member for the line's own decoding at the closing brace.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/json_reader.h"

namespace kov::tui::debug {

// The start of a line's JSON text: "{\"id\":{id}", for the encoder to add the rest and the '}'.
std::string open_id_object(std::uint32_t id);

// Reads a line's object: a repeated `id` is refused at its name ("duplicate field `id`"), a
// missing one at the closing brace ("missing field `id`"), and a value other than an object as
// an invalid type against `expected` ("struct TuiDebugRequest"). Then hands the held members,
// in text order, to `finish`.
class IdObjectVisitor : public protocol::json::ObjectVisitor {
 public:
  explicit IdObjectVisitor(std::string_view expected) : expected_(expected) {}

  void name(std::string_view name) final;
  void value(protocol::json::Member& member) final;
  void end() final;
  void other(protocol::json::Value& value) final;

 protected:
  virtual void finish(std::uint32_t id, std::vector<protocol::json::Member>& members) = 0;

 private:
  std::string_view expected_;
  std::uint32_t id_ = 0;
  bool seen_id_ = false;
  std::vector<protocol::json::Member> held_;
};

}  // namespace kov::tui::debug
