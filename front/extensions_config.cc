/*
 * Decodes the `extensions` section of a parsed TOML file into an ExtensionsConfig. SectionDecoder
 * descends from the section to its commands and their fields, and each level pushes its key on a
 * shared stack while it works. Tables are read by field name and arrays by position. The first
 * fault throws through fail, which words the error with a source position if there is one and with
 * the key stack otherwise.
 */
#include "front/extensions_config.h"

#include <fmt/format.h>

#include <vector>

#include "common/error.h"
#include "common/toml_value_description.h"
#include "front/toml_error.h"

namespace kov::front {
namespace {

// Walks the section, keeping the keys that lead to the value at hand for the error text.
class SectionDecoder {
 public:
  // Keeps a view, not a copy: the source text must outlive the decoder.
  explicit SectionDecoder(std::string_view source_text) : source_text_(source_text) {}

  ExtensionsConfig extensions(const toml::node& value) {
    KeyScope scope(keys_, "extensions");
    ExtensionsConfig config;
    if (const toml::table* table = value.as_table()) {
      for (const auto& [key, member] : *table) {
        if (key.str() == "path_lookup") {
          config.path_lookup = boolean(member, key.str());
        } else if (key.str() == "commands") {
          config.commands = commands(member, key.str());
        } else {
          fail(key.source(),
               fmt::format("unknown field `{}`, expected `path_lookup` or `commands`", key.str()));
        }
      }
    } else if (const toml::array* array = value.as_array()) {
      // In the array form `[true, {}]` element 0 is path_lookup and element 1 is commands. Missing
      // elements leave the defaults, and the positions serve as keys in errors.
      if (array->size() > 0) config.path_lookup = boolean(*array->get(0), "0");
      if (array->size() > 1) config.commands = commands(*array->get(1), "1");
    } else {
      fail(value.source(), invalid_type(value, "struct ExtensionsConfig"));
    }
    return config;
  }

 private:
  // Pushes a key for the length of a scope and pops it on every exit, a throw included, so the
  // stack matches the nesting of the calls.
  struct KeyScope {
    KeyScope(std::vector<std::string>& keys, std::string_view key) : keys_(keys) {
      keys_.emplace_back(key);
    }
    ~KeyScope() { keys_.pop_back(); }
    std::vector<std::string>& keys_;
  };

  bool boolean(const toml::node& value, std::string_view key) {
    KeyScope scope(keys_, key);
    // An exact match without conversion: the integer 1 is refused rather than read as true.
    if (auto flag = value.value_exact<bool>()) return *flag;
    fail(value.source(), invalid_type(value, "a boolean"));
  }

  std::string string(const toml::node& value, std::string_view key) {
    KeyScope scope(keys_, key);
    if (const auto* text = value.as_string()) return text->get();
    fail(value.source(), invalid_type(value, "a string"));
  }

  std::map<std::string, ExtensionCommand> commands(const toml::node& value, std::string_view key) {
    KeyScope scope(keys_, key);
    const toml::table* table = value.as_table();
    // Unlike the section and its entries, the commands have no array form, since their names are
    // the keys.
    if (!table) fail(value.source(), invalid_type(value, "a map"));
    std::map<std::string, ExtensionCommand> result;
    for (const auto& [name, entry] : *table) {
      result.emplace(std::string(name.str()), command(entry, name.str()));
    }
    return result;
  }

  // A table needs `program`, while `description` may be left out. The array form is `["prog",
  // "text"]`, with the second element optional.
  ExtensionCommand command(const toml::node& value, std::string_view name) {
    KeyScope scope(keys_, name);
    ExtensionCommand command;
    if (const toml::table* table = value.as_table()) {
      // Tracks presence rather than content: `program = ""` is accepted here and refused later by
      // validate_extension_commands.
      bool has_program = false;
      for (const auto& [key, member] : *table) {
        if (key.str() == "program") {
          command.program = string(member, key.str());
          has_program = true;
        } else if (key.str() == "description") {
          command.description = string(member, key.str());
        } else {
          // Points at the key, because the name is at fault; a wrong type points at the value
          // instead.
          fail(key.source(),
               fmt::format("unknown field `{}`, expected `program` or `description`", key.str()));
        }
      }
      if (!has_program) fail(value.source(), "missing field `program`");
    } else if (const toml::array* array = value.as_array()) {
      if (array->empty()) {
        fail(value.source(), "invalid length 0, expected struct ExtensionCommand with 2 elements");
      }
      command.program = string(*array->get(0), "0");
      if (array->size() > 1) command.description = string(*array->get(1), "1");
    } else {
      fail(value.source(), invalid_type(value, "struct ExtensionCommand"));
    }
    return command;
  }

  static std::string invalid_type(const toml::node& found, std::string_view expected) {
    return fmt::format("invalid type: {}, expected {}", common::describe_toml_value(found),
                       expected);
  }

  // Never returns, which lets the value readers end in a call to it. It must run while the
  // KeyScope objects of its callers are alive, or the key path would be cut short.
  [[noreturn]] void fail(const toml::source_region& where, const std::string& message) const {
    if (where.begin.line == 0) throw common::Error(unlocated_toml_error(message, keys_));
    throw common::Error(located_toml_error(source_text_, where, message));
  }

  std::string_view source_text_;
  std::vector<std::string> keys_;
};

}  // namespace

ExtensionsConfig read_extensions_config(const toml::node* extensions,
                                        std::string_view source_text) {
  // A null pointer means the section is absent, which is no error and yields the defaults.
  if (!extensions) return {};
  return SectionDecoder(source_text).extensions(*extensions);
}

}  // namespace kov::front
