/*
 * Produces indented JSON by appending to a string owned by the caller. The writer keeps two stacks
 * with one entry per open container, one telling whether it already has items and the other
 * whether it is an array; their depth gives the indentation. The field helpers write a key through
 * the writer and then append the value to the raw string, so each key must be followed by exactly
 * one value.
 */
#include "client/commands/json_output.h"

#include <fmt/format.h>

#include "common/error.h"
#include "common/utf8.h"
#include "protocol/json_writer.h"

namespace kov::client {

void write_json_escaped_str(std::string& out, std::string_view text) {
  protocol::write_json_string(out, text);
}

// The first item gets a bare line feed and later ones a comma before it. With two containers open
// the item is indented by four spaces; at the top level nothing is written.
void PrettyJsonWriter::next_item() {
  if (has_items_.empty()) return;
  out_ += has_items_.back() ? ",\n" : "\n";
  has_items_.back() = true;
  out_.append(2 * has_items_.size(), ' ');
}

void PrettyJsonWriter::begin_object() {
  // Only array elements need a separator here, since inside an object member_key has already
  // written it. It must come before the push, while the stacks still describe the parent.
  if (!is_array_.empty() && is_array_.back()) next_item();
  out_.push_back('{');
  has_items_.push_back(false);
  is_array_.push_back(false);
}

void PrettyJsonWriter::begin_array() {
  if (!is_array_.empty() && is_array_.back()) next_item();
  out_.push_back('[');
  has_items_.push_back(false);
  is_array_.push_back(true);
}

void PrettyJsonWriter::member_key(std::string_view key) {
  next_item();
  write_json_escaped_str(out_, key);
  out_ += ": ";
}

// Needs an open container, as back() on an empty stack is undefined. Popping comes before
// indenting so that the bracket lines up with its parent's items: closing the second level leaves
// one open and gives two spaces.
void PrettyJsonWriter::end(char close) {
  bool had_items = has_items_.back();
  has_items_.pop_back();
  is_array_.pop_back();
  if (had_items) {
    out_.push_back('\n');
    out_.append(2 * has_items_.size(), ' ');
  }
  out_.push_back(close);
}

void PrettyJsonWriter::end_object() {
  end('}');
}
void PrettyJsonWriter::end_array() {
  end(']');
}

void write_json_schema_version(PrettyJsonWriter& w, uint32_t version) {
  w.member_key("schema_version");
  w.raw() += fmt::format("{}", version);
}

void write_json_string_field(PrettyJsonWriter& w, std::string_view key, std::string_view value) {
  w.member_key(key);
  write_json_escaped_str(w.raw(), value);
}

void write_json_optional_string_field(PrettyJsonWriter& w, std::string_view key,
                                      const std::optional<std::string>& value) {
  w.member_key(key);
  if (value) {
    write_json_escaped_str(w.raw(), *value);
  } else {
    w.raw() += "null";
  }
}

void write_json_path_field(PrettyJsonWriter& w, std::string_view key,
                           const std::filesystem::path& value) {
  w.member_key(key);
  // The key is already in the output when this throws, so the caller is left with incomplete JSON
  // that should not be printed.
  if (!common::is_valid_utf8(value.native())) {
    throw common::Error("path contains invalid UTF-8 characters");
  }
  write_json_escaped_str(w.raw(), value.native());
}

void write_json_bool_field(PrettyJsonWriter& w, std::string_view key, bool value) {
  w.member_key(key);
  w.raw() += value ? "true" : "false";
}

void write_json_object_end(PrettyJsonWriter& w) {
  w.end_object();
}

}  // namespace kov::client
