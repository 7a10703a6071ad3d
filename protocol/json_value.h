#pragma once
// A buffered JSON value: what the reader produces and the protocol decoders consume (Part 1.102).
// Objects keep their members in text order, repeated names included; numbers are classed by
// their text as non-negative integer, negative integer or floating point.

#include <cstdint>
#include <string>
#include <vector>

namespace kov::protocol::json {

enum class Type : std::uint8_t { null, boolean, uint, negint, floating, string, array, object };

struct Member;

struct Value {
  Type type = Type::null;
  union {
    bool boolean;
    std::uint64_t uint = 0;  // Type::uint
    std::int64_t negint;     // Type::negint (always < 0)
    double floating;         // Type::floating
  };
  std::string string;          // Type::string (valid UTF-8)
  std::vector<Value> array;    // Type::array
  std::vector<Member> object;  // Type::object, in text order

  static Value make_null();
  static Value make_bool(bool b);
  static Value make_uint(std::uint64_t u);
  static Value make_negint(std::int64_t i);
  static Value make_float(double f);
  static Value make_string(std::string s);
};

struct Member {
  std::string name;
  Value value;
};

inline Value Value::make_null() {
  return Value{};
}
inline Value Value::make_bool(bool b) {
  Value v;
  v.type = Type::boolean;
  v.boolean = b;
  return v;
}
inline Value Value::make_uint(std::uint64_t u) {
  Value v;
  v.type = Type::uint;
  v.uint = u;
  return v;
}
inline Value Value::make_negint(std::int64_t i) {
  Value v;
  v.type = Type::negint;
  v.negint = i;
  return v;
}
inline Value Value::make_float(double f) {
  Value v;
  v.type = Type::floating;
  v.floating = f;
  return v;
}
inline Value Value::make_string(std::string s) {
  Value v;
  v.type = Type::string;
  v.string = std::move(s);
  return v;
}

}  // namespace kov::protocol::json
