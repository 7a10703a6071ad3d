#pragma once
// The decode error texts: every decoder builds its errors from these helpers, so
// the wording lives in one place. A decode error is a common::Error holding one line of text.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/error.h"
#include "protocol/json_value.h"

namespace kov::protocol {

// Describes a buffered value for "invalid type" / "invalid value" ("integer `-5`", "map", ...).
std::string content_unexpected(const json::Value& value);
// "floating point `{}`": shortest round-trip digits, always with a fraction ("1.0", "0.5").
std::string float_description(double value);
// Name lists: "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string name_list(std::span<const std::string_view> names);

common::Error invalid_type(const json::Value& value, std::string_view expected);
common::Error invalid_type(std::string_view unexpected, std::string_view expected);
common::Error invalid_value(std::string_view unexpected, std::string_view expected);
common::Error invalid_integer(std::uint64_t value, bool negative, std::string_view expected);
common::Error invalid_length(std::size_t length, std::string_view expected);
common::Error missing_field(std::string_view name);
common::Error duplicate_field(std::string_view name);
// "unknown field `{}`, expected {}" or "unknown field `{}`, there are no fields".
common::Error unknown_field_error(std::string_view name,
                                  std::span<const std::string_view> expected);
// "unknown variant `{}`, expected {}" or "unknown variant `{}`, there are no variants".
common::Error unknown_variant_error(std::string_view name,
                                    std::span<const std::string_view> expected);

// Expectation texts of the array form.
std::string struct_expectation(std::string_view name,
                               std::size_t members);  // struct X with N elements
std::string struct_variant_expectation(std::string_view union_name, std::string_view variant,
                                       std::size_t members);
std::string elements_in_sequence(std::size_t count);  // "N elements in sequence"

}  // namespace kov::protocol
