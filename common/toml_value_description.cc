/*
 * Describes a TOML value for a message: its kind and, for scalars, the value itself. Arrays and
 * tables are named by kind alone, so their contents never lengthen the message. The helpers shape
 * floating point numbers and strings, and print dates and times through their stream operators.
 */
#include "common/toml_value_description.h"

#include <fmt/format.h>

#include <cmath>
#include <sstream>

namespace kov::common {
namespace {

// A floating point number as written for a reader: always with a decimal point when finite.
std::string float_text(double value) {
  // NaN and the infinities are handled first, because their text may hold neither a point nor an
  // exponent and would get ".0" appended below.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  std::string text = fmt::format("{}", value);
  // 3.0 is formatted as "3" and becomes "3.0", which tells it from an integer; "1e+20" has an
  // exponent and stays as it is.
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

// The text in double quotes, with quotes, backslashes and control characters escaped.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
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
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(c));
        } else {
          out.push_back(c);
        }
    }
  }
  out += "\"";
  return out;
}

template <class T>
std::string streamed(const T& value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

}  // namespace

std::string describe_toml_value(const toml::node& value) {
  // Each case reads the value as the type just matched, which is why the results are dereferenced
  // unchecked.
  switch (value.type()) {
    case toml::node_type::boolean:
      return fmt::format("boolean `{}`", *value.value<bool>());
    case toml::node_type::integer:
      return fmt::format("integer `{}`", *value.value<int64_t>());
    case toml::node_type::floating_point:
      return fmt::format("floating point `{}`", float_text(*value.value<double>()));
    case toml::node_type::string:
      return "string " + quoted(*value.value<std::string_view>());
    case toml::node_type::array:
      return "sequence";
    case toml::node_type::table:
      return "map";
    case toml::node_type::date:
      return fmt::format("date `{}`", streamed(*value.value<toml::date>()));
    case toml::node_type::time:
      return fmt::format("time `{}`", streamed(*value.value<toml::time>()));
    case toml::node_type::date_time:
      return fmt::format("date-time `{}`", streamed(*value.value<toml::date_time>()));
    case toml::node_type::none:
      break;
  }
  return "nothing";
}

}  // namespace kov::common
