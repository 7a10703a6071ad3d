/*
 * Turns a parsed TOML node into a short phrase of its kind and, for scalars, its value. Strings
 * are escaped so the phrase stays on one line, floats keep a mark that sets them apart from
 * integers, and the three date and time kinds share the word "datetime". Tables and arrays are
 * named without their contents.
 */
#include "client/toml_value_description.h"

#include <fmt/format.h>

#include <sstream>

namespace kov::client {
namespace {

std::string quoted(const std::string& text) {
  std::string out = "\"";
  // Unsigned, so bytes from 0x80 up are not negative and do not pass for control characters; UTF-8
  // sequences are copied unchanged.
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += fmt::format("\\u{{{:x}}}", c);
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out += "\"";
  return out;
}

std::string float_text(double value) {
  std::string text = fmt::format("{}", value);
  // A value formatted as "5" becomes "5.0"; "1e+30" is left alone, and the "n" keeps "inf" and
  // "nan" from gaining a suffix.
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

template <class T>
std::string streamed(const T& value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

}  // namespace

std::string describe_toml_value(const toml::node& value) {
  switch (value.type()) {
    case toml::node_type::string:
      return "string " + quoted(value.as_string()->get());
    case toml::node_type::integer:
      return fmt::format("integer `{}`", value.as_integer()->get());
    case toml::node_type::floating_point:
      return fmt::format("floating point `{}`", float_text(value.as_floating_point()->get()));
    case toml::node_type::boolean:
      return fmt::format("boolean `{}`", value.as_boolean()->get());
    case toml::node_type::table:
      return "map";
    case toml::node_type::array:
      return "sequence";
    case toml::node_type::date:
      return fmt::format("datetime `{}`", streamed(value.as_date()->get()));
    case toml::node_type::time:
      return fmt::format("datetime `{}`", streamed(value.as_time()->get()));
    case toml::node_type::date_time:
      return fmt::format("datetime `{}`", streamed(value.as_date_time()->get()));
    case toml::node_type::none:
      break;
  }
  return "unknown value";
}

}  // namespace kov::client
