/*
 * Computes new text for the configuration file with a chosen default profile, keeping the existing
 * text where it can. The change is first made on the parsed document, which then serves as the
 * expected result. Two textual edits are tried in turn, and an edit is accepted only if it parses
 * back to exactly that document. If neither does, the whole document is serialized again. Nothing
 * is written to disk here; the caller gets the text.
 */
#include "client/config/default_profile_edit.h"

#include <fmt/format.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "client/config/client_config.h"
#include "common/error.h"

namespace kov::client {
namespace {

// Whether two TOML values hold the same content (a NaN equals a NaN: the document did not
// change just because a float cannot equal itself).
bool same_value(const toml::node& a, const toml::node& b) {
  // Types must match exactly, so the integer 1 and the float 1.0 count as different.
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case toml::node_type::table: {
      const toml::table& x = *a.as_table();
      const toml::table& y = *b.as_table();
      // Keys are unique within a table, so equal sizes plus finding each key of x in y prove that
      // the key sets match. Key order, comments and layout play no part.
      if (x.size() != y.size()) return false;
      for (const auto& [key, value] : x) {
        const toml::node* other = y.get(key.str());
        if (!other || !same_value(value, *other)) return false;
      }
      return true;
    }
    case toml::node_type::array: {
      const toml::array& x = *a.as_array();
      const toml::array& y = *b.as_array();
      if (x.size() != y.size()) return false;
      for (size_t i = 0; i < x.size(); ++i) {
        if (!same_value(x[i], y[i])) return false;
      }
      return true;
    }
    case toml::node_type::floating_point: {
      double x = a.as_floating_point()->get();
      double y = b.as_floating_point()->get();
      return x == y || (std::isnan(x) && std::isnan(y));
    }
    case toml::node_type::string:
      return a.as_string()->get() == b.as_string()->get();
    case toml::node_type::integer:
      return a.as_integer()->get() == b.as_integer()->get();
    case toml::node_type::boolean:
      return a.as_boolean()->get() == b.as_boolean()->get();
    case toml::node_type::date:
      return a.as_date()->get() == b.as_date()->get();
    case toml::node_type::time:
      return a.as_time()->get() == b.as_time()->get();
    case toml::node_type::date_time:
      return a.as_date_time()->get() == b.as_date_time()->get();
    case toml::node_type::none:
      break;
  }
  // Reached for a node without a type, which never counts as equal.
  return false;
}

// Whether `text` reads as exactly `expected`.
bool reads_as(const std::string& text, const toml::table& expected,
              const std::filesystem::path& path) {
  try {
    // Text that does not parse is simply not a match, so the caller can go on to its next way of
    // making the edit.
    return same_value(parse_config_document(text, path), expected);
  } catch (const common::Error&) {
    return false;
  }
}

// A TOML basic string holding `text`.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // The unsigned value matters: where char is signed, the bytes of a non-ASCII character would
    // be negative and pass for control characters below.
    auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7f) {
      out += fmt::format("\\u{:04X}", byte);
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The byte offset of a position the TOML reader gave (lines and columns from 1, columns counted
// in characters); none when the text has no such place.
std::optional<size_t> byte_offset(std::string_view text, const toml::source_position& at) {
  if (at.line == 0 || at.column == 0) return std::nullopt;
  size_t offset = 0;
  for (toml::source_index line = 1; line < at.line; ++line) {
    size_t newline = text.find('\n', offset);
    if (newline == std::string_view::npos) return std::nullopt;
    offset = newline + 1;
  }
  for (toml::source_index column = 1; column < at.column; ++column) {
    // The test comes before each step, so a position just past the last character of a line is
    // still valid. The end of a value at the end of the file needs that.
    if (offset >= text.size() || text[offset] == '\n') return std::nullopt;
    ++offset;
    // Skips the continuation bytes of the character just passed. In `é = 1`, column 5 takes four
    // steps, the first over two bytes, and gives offset 5, where the `1` stands.
    while (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) {
      ++offset;
    }
  }
  return offset;
}

// Where the line holding `offset` ends (before its line break).
size_t line_end(std::string_view text, size_t offset) {
  size_t newline = text.find('\n', offset);
  if (newline == std::string_view::npos) return text.size();
  // For a CRLF line the end is before the carriage return, so inserted text does not split the
  // pair. Requiring newline to be greater than offset keeps the result from falling before
  // `offset`.
  return newline > offset && text[newline - 1] == '\r' ? newline - 1 : newline;
}

std::string line_break_of(std::string_view text) {
  size_t newline = text.find('\n');
  // The first line break decides for the whole file; text without one gets a plain line feed.
  return newline != std::string_view::npos && newline > 0 && text[newline - 1] == '\r' ? "\r\n"
                                                                                       : "\n";
}

enum class Placement {
  // Replace the value where it stands, or add the key under the `[transport]` header.
  InPlace,
  // Add a `[transport]` section at the end of the file.
  AtEnd,
};

// The file's text with the change made by hand; none when this placement does not apply.
std::optional<std::string> edited_text(const std::string& text, std::string_view name,
                                       bool add_local, Placement placement,
                                       const std::filesystem::path& path) {
  toml::table original;
  try {
    // Parsed again from the text because the source positions used below must belong to exactly
    // these bytes.
    original = parse_config_document(text, path);
  } catch (const common::Error&) {
    return std::nullopt;
  }
  const std::string eol = line_break_of(text);
  const std::string assignment = "default_profile = " + quoted(name);
  std::string out = text;
  std::string appended;
  const toml::table* transport =
      original.get("transport") ? original.get("transport")->as_table() : nullptr;
  const toml::node* value = transport ? transport->get("default_profile") : nullptr;
  if (value) {
    // The key already exists, so adding another at the end is no option.
    if (placement != Placement::InPlace) return std::nullopt;
    auto begin = byte_offset(text, value->source().begin);
    auto end = byte_offset(text, value->source().end);
    if (!begin || !end || *end < *begin) return std::nullopt;
    // Only the bytes of the value are exchanged. `default_profile = "a" # note` becomes
    // `default_profile = "b" # note`, with spacing and comment kept.
    out.replace(*begin, *end - *begin, quoted(name));
  } else if (placement == Placement::InPlace) {
    // Only a table opened by its own `[transport]` header takes the key after that header.
    if (!transport) return std::nullopt;
    auto header = byte_offset(text, transport->source().begin);
    // Refuses an inline table, which starts with `{`, and an array of tables. This looks only at
    // the opening characters; the caller's read-back decides whether the key ended up in the right
    // table.
    if (!header || text.compare(*header, 1, "[") != 0 || text.compare(*header, 2, "[[") == 0) {
      return std::nullopt;
    }
    // Inserting at the end of the header line puts the key before anything else in the section,
    // and a comment on that line stays there.
    out.insert(line_end(text, *header), eol + assignment);
  } else {
    // Suits a file without the section, or one with only subtables such as
    // `[transport.profiles.x]`, since TOML lets the parent header follow later. A second
    // `[transport]` header does not parse, and the caller then turns the edit down.
    appended += "[transport]" + eol + assignment + eol;
  }
  if (add_local) {
    // Leaves a blank line between the two new sections.
    if (!appended.empty()) appended += eol;
    appended += "[transport.profiles.local]" + eol + "transport = \"unix\"" + eol;
  }
  if (!appended.empty()) {
    // Ends an unfinished last line first, as the new header would otherwise join it, then adds a
    // blank line. `a = 1` without a line break is followed by two breaks; an empty file gets none.
    if (!out.empty() && out.back() != '\n') out += eol;
    if (!out.empty()) out += eol;
    out += appended;
  }
  return out;
}

// The whole document as the TOML writer puts it.
std::string written_anew(const toml::table& document, const std::filesystem::path& path) {
  return common::with_context("serialize target settings document", [&] {
    std::ostringstream out;
    // The parsed document carries no comments or original layout, so those are lost on this path.
    out << toml::toml_formatter{
        document, toml::toml_formatter::default_flags & ~toml::format_flags::indentation};
    std::string text = out.str();
    if (!text.empty() && text.back() != '\n') text += '\n';
    // The rewritten text gets the same test as the edits, and a mismatch throws instead of
    // returning a changed configuration.
    if (!reads_as(text, document, path)) {
      throw common::Error("the written document does not read back the same");
    }
    return text;
  });
}

}  // namespace

toml::table& table_entry_or_insert(toml::table& table, std::string_view key,
                                   std::string_view label) {
  // An entry that exists is never overwritten, even when it has the wrong type; that case throws
  // below. After this line get() cannot return null.
  if (!table.contains(key)) table.insert(key, toml::table{});
  toml::table* entry = table.get(key)->as_table();
  if (!entry) throw common::Error(fmt::format("{} must be a table", label));
  // The reference points into `table`, so changes made through it change the caller's document.
  return *entry;
}

std::string client_config_with_default_profile(const std::optional<std::string>& text,
                                               std::string_view name,
                                               const std::filesystem::path& path) {
  // Existing text that does not parse throws here, before any edit is tried. No text at all counts
  // as an empty document.
  toml::table document = text ? parse_config_document(*text, path) : toml::table{};
  toml::table& transport = table_entry_or_insert(document, "transport", "transport");
  toml::table& profiles =
      table_entry_or_insert(transport, "profiles", fmt::format("{}.{}", "transport", "profiles"));
  // Must be read before the insertion below, which makes `profiles` non-empty. The flag tells the
  // textual edit to add the same `local` profile.
  const bool add_local = profiles.empty();
  if (add_local) profiles.insert("local", toml::table{{"transport", "unix"}});
  transport.insert_or_assign("default_profile", std::string(name));

  const std::string source = text.value_or("");
  // The smaller change is tried first. For a missing file and the name `dev`, InPlace finds no
  // section and gives nothing; AtEnd then yields `[transport]` with the key, a blank line and
  // `[transport.profiles.local]` with transport `unix`.
  for (Placement placement : {Placement::InPlace, Placement::AtEnd}) {
    std::optional<std::string> edited = edited_text(source, name, add_local, placement, path);
    if (edited && reads_as(*edited, document, path)) return *edited;
  }
  return written_anew(document, path);
}

}  // namespace kov::client
