/*
 * Builds the wording of decode errors. The helpers stack: content_unexpected names what was found,
 * name_list and the expectation functions phrase what was wanted, and the error builders join such
 * texts into one common::Error. The builders return the error rather than throw it, so the caller
 * decides what happens next.
 */
#include "protocol/decode_error.h"

#include <fmt/format.h>

#include <charconv>
#include <cstdlib>

#include "protocol/debug_text.h"

namespace kov::protocol {

std::string float_description(double value) {
  // Shortest round-trip digits, written without exponent, always with a fractional part.
  char buf[64];
  // The shortest scientific form of a double needs at most 24 characters, so buf always has room
  // and the error code can be dropped.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  (void)ec;
  std::string_view sci(buf, static_cast<std::size_t>(end - buf));
  std::string out;
  if (!sci.empty() && sci.front() == '-') {
    out += '-';
    sci.remove_prefix(1);
  }
  std::size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e)) {
    if (c != '.') digits += c;
  }
  // atoi needs a terminated string, hence the copy, and it takes the sign and leading zeros: "+03"
  // gives 3.
  int exponent = std::atoi(std::string(sci.substr(e + 1)).c_str());
  // value = 0.d1d2d3... * 10^(exponent + 1)
  int point = exponent + 1;  // digits before the decimal point
  // 0.05 prints as 5e-02: digits 5, exponent -2, point -1, so one zero goes in after "0." and the
  // result is 0.05.
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    // 1500 prints as 1.5e+03: digits 15, point 4, so two zeros are added before ".0", giving
    // 1500.0. Zero itself takes this branch and gives 0.0.
    out += digits;
    out.append(static_cast<std::size_t>(point) - digits.size(), '0');
    out += ".0";
  } else {
    // 12.5 prints as 1.25e+01: digits 125, point 2, so the split falls after 12.
    out += digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

std::string content_unexpected(const json::Value& value) {
  switch (value.type) {
    case json::Type::null:
      return "null";
    case json::Type::boolean:
      return value.boolean ? "boolean `true`" : "boolean `false`";
    case json::Type::uint:
      return fmt::format("integer `{}`", value.uint);
    case json::Type::negint:
      return fmt::format("integer `{}`", value.negint);
    case json::Type::floating:
      return fmt::format("floating point `{}`", float_description(value.floating));
    case json::Type::string: {
      std::string out = "string ";
      append_debug_string(out, value.string);
      return out;
    }
    case json::Type::array:
      return "sequence";
    case json::Type::object:
      return "map";
  }
  return "unknown";
}

// Callers must rule out an empty list, which would leave a bare "one of "; unknown_field_error and
// unknown_variant_error do so before calling.
std::string name_list(std::span<const std::string_view> names) {
  if (names.size() == 1) return fmt::format("`{}`", names[0]);
  if (names.size() == 2) return fmt::format("`{}` or `{}`", names[0], names[1]);
  std::string out = "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += '`';
    out += names[i];
    out += '`';
  }
  return out;
}

common::Error invalid_type(const json::Value& value, std::string_view expected) {
  return invalid_type(content_unexpected(value), expected);
}
common::Error invalid_type(std::string_view unexpected, std::string_view expected) {
  return common::Error(fmt::format("invalid type: {}, expected {}", unexpected, expected));
}
common::Error invalid_value(std::string_view unexpected, std::string_view expected) {
  return common::Error(fmt::format("invalid value: {}, expected {}", unexpected, expected));
}
// Takes magnitude and sign apart, so negative numbers below the signed 64-bit range can still be
// shown: 5 with negative set reads -5.
common::Error invalid_integer(std::uint64_t value, bool negative, std::string_view expected) {
  return invalid_value(fmt::format("integer `{}{}`", negative ? "-" : "", value), expected);
}
common::Error invalid_length(std::size_t length, std::string_view expected) {
  return common::Error(fmt::format("invalid length {}, expected {}", length, expected));
}
common::Error missing_field(std::string_view name) {
  return common::Error(fmt::format("missing field `{}`", name));
}
common::Error duplicate_field(std::string_view name) {
  return common::Error(fmt::format("duplicate field `{}`", name));
}
common::Error unknown_field_error(std::string_view name,
                                  std::span<const std::string_view> expected) {
  if (expected.empty()) {
    return common::Error(fmt::format("unknown field `{}`, there are no fields", name));
  }
  return common::Error(fmt::format("unknown field `{}`, expected {}", name, name_list(expected)));
}
common::Error unknown_variant_error(std::string_view name,
                                    std::span<const std::string_view> expected) {
  if (expected.empty()) {
    return common::Error(fmt::format("unknown variant `{}`, there are no variants", name));
  }
  return common::Error(fmt::format("unknown variant `{}`, expected {}", name, name_list(expected)));
}

// Singular only for exactly one: 0 and 2 both take the plural, as in "0 elements".
static std::string elements(std::size_t n) {
  return n == 1 ? "1 element" : fmt::format("{} elements", n);
}
std::string struct_expectation(std::string_view name, std::size_t members) {
  return fmt::format("struct {} with {}", name, elements(members));
}
std::string struct_variant_expectation(std::string_view union_name, std::string_view variant,
                                       std::size_t members) {
  return fmt::format("struct variant {}::{} with {}", union_name, variant, elements(members));
}
std::string elements_in_sequence(std::size_t count) {
  return fmt::format("{} in sequence", elements(count));
}

}  // namespace kov::protocol
