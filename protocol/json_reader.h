#pragma once
// Our JSON reader (see ARCHITECTURE.md for why): bytes in, one buffered value out.
// Strict JSON: only space, tab, LF and CR as whitespace; strict UTF-8 inside strings; a nesting
// budget of 128 (arrays and objects nest at most 127 levels deep, also inside members that a
// decoder later skips); nothing but whitespace after the value. Every error is a common::Error
// whose text ends with " at line {} column {}" (line from 1; column = bytes into the line up to
// and including the last byte read).

#include <cstddef>
#include <string_view>
#include <vector>

#include "protocol/decode_buffer.h"
#include "protocol/json_value.h"

namespace kov::protocol::json {

inline constexpr int kDepthBudget = 128;

// Reads the whole text as one JSON value.
Value read(std::string_view text);

// The envelope entry point: reads an internally tagged union from text, scanning
// the tag member in text order while reading, so that tag errors carry the reader's position.
// `type_name` is the union's name ("Message"), `wire_names` its variants' wire names.
struct TaggedRead {
  std::size_t variant = 0;
  bool array_form = false;
  std::vector<Member> members;  // object form: every member but the tag, in text order
  std::vector<Value> elements;  // array form: the elements after the tag
};
TaggedRead read_tagged(std::string_view text, std::string_view tag, std::string_view type_name,
                       const std::vector<std::string_view>& wire_names);

// Reads one object member by member in text order, for decoders whose own errors must carry the
// position at which they are found. A callback may throw a decode error (a common::Error of one
// line); it comes out with the reader's position appended: `name` runs right after a member's
// name (before its ':'), `value` right after the member's value, `end` right after the closing
// brace, and `other` right after the whole value when the text holds something other than an
// object. After `end` (or `other`) only whitespace may follow ("trailing characters").
class ObjectVisitor {
 public:
  virtual ~ObjectVisitor() = default;
  virtual void name(std::string_view name) = 0;
  virtual void value(Member& member) = 0;
  virtual void end() = 0;
  virtual void other(Value& value) = 0;
};
void read_object(std::string_view text, ObjectVisitor& visitor);

// Reads the string whose text begins at `text[from]` (just after its opening quote): its
// decoded text and the offset just after its closing quote. Text without escapes is handed out
// in place, text with escapes is decoded into `buffer` (valid until its next use); errors as
// read() reports them.
struct StringRead {
  std::string_view value;
  std::size_t end = 0;
};
StringRead read_string_at(std::string_view text, std::size_t from, DecodeBuffer& buffer);

}  // namespace kov::protocol::json
