#pragma once
// The JSON that kov-client prints for programs: string escaping, and a pretty writer with two
// spaces of indentation per level and one member or element per line.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kov::client {

// Appends `text` as a JSON string: `"` and `\` escaped with a backslash, control characters as
// \b \t \n \f \r or \u00XX, everything else (non-ASCII included) unchanged.
void write_json_escaped_str(std::string& out, std::string_view text);

class PrettyJsonWriter {
 public:
  explicit PrettyJsonWriter(std::string& out) : out_(out) {}

  // "{" or "[", placed as the next element when inside an array.
  void begin_object();
  void begin_array();
  // The separator and indentation of the next member, its key and ": "; the caller writes the
  // value (with raw() or a nested begin_*).
  void member_key(std::string_view key);
  // A line feed and the closing bracket at the container's own indentation ("{}" / "[]" when
  // nothing was written inside).
  void end_object();
  void end_array();

  std::string& raw() { return out_; }

 private:
  void next_item();
  void end(char close);

  std::string& out_;
  std::vector<bool> has_items_;
  std::vector<bool> is_array_;
};

void write_json_schema_version(PrettyJsonWriter& w, uint32_t version);
void write_json_string_field(PrettyJsonWriter& w, std::string_view key, std::string_view value);
// `null` when the value is absent.
void write_json_optional_string_field(PrettyJsonWriter& w, std::string_view key,
                                      const std::optional<std::string>& value);
// Throws "path contains invalid UTF-8 characters" after the key, for a path that is not text.
void write_json_path_field(PrettyJsonWriter& w, std::string_view key,
                           const std::filesystem::path& value);
void write_json_bool_field(PrettyJsonWriter& w, std::string_view key, bool value);
void write_json_object_end(PrettyJsonWriter& w);

}  // namespace kov::client
