#pragma once
// A buffered JSON value: what the reader produces and the protocol decoders consume.
// Objects keep their members in text order, repeated names included; numbers are classed by
// their text as non-negative integer, negative integer or floating point.
//
// One value is 40 bytes: the payload members share storage, and only the one named by `type`
// is alive (read it after checking `type`; set it with the make_* functions).

#include <cstdint>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace kov::protocol::json {

enum class Type : std::uint8_t { null, boolean, uint, negint, floating, string, array, object };

struct Member;

struct Value {
  Type type = Type::null;
  union {
    bool boolean;
    std::uint64_t uint = 0;      // Type::uint
    std::int64_t negint;         // Type::negint (always < 0)
    double floating;             // Type::floating
    std::string string;          // Type::string (valid UTF-8)
    std::vector<Value> array;    // Type::array
    std::vector<Member> object;  // Type::object, in text order
  };

  Value() {}
  Value(Value&& other) noexcept;
  Value(const Value& other);
  Value& operator=(Value&& other) noexcept;
  Value& operator=(const Value& other);
  ~Value() { reset(); }

  static Value make_null() { return Value(); }
  static Value make_bool(bool b);
  static Value make_uint(std::uint64_t u);
  static Value make_negint(std::int64_t i);
  static Value make_float(double f);
  static Value make_string(std::string s);

  // Switch the value to a string, array or object (empty) and return it.
  std::string& set_string();
  std::vector<Value>& set_array();
  std::vector<Member>& set_object();
  void reset();

 private:
  void copy_scalar(const Value& other);
};

struct Member {
  std::string name;
  Value value;
};

inline void Value::reset() {
  switch (type) {
    case Type::string:
      string.~basic_string();
      break;
    case Type::array:
      array.~vector();
      break;
    case Type::object:
      object.~vector();
      break;
    default:
      break;
  }
  type = Type::null;
  uint = 0;
}

inline std::string& Value::set_string() {
  reset();
  new (&string) std::string();
  type = Type::string;
  return string;
}
inline std::vector<Value>& Value::set_array() {
  reset();
  new (&array) std::vector<Value>();
  type = Type::array;
  return array;
}
inline std::vector<Member>& Value::set_object() {
  reset();
  new (&object) std::vector<Member>();
  type = Type::object;
  return object;
}

inline Value::Value(Value&& other) noexcept {
  *this = std::move(other);
}
inline Value::Value(const Value& other) {
  *this = other;
}

inline Value& Value::operator=(Value&& other) noexcept {
  if (this == &other) return *this;
  // Take the payload out of `other` first: it may be a part of this value.
  switch (other.type) {
    case Type::string: {
      std::string taken = std::move(other.string);
      set_string() = std::move(taken);
      break;
    }
    case Type::array: {
      std::vector<Value> taken = std::move(other.array);
      set_array() = std::move(taken);
      break;
    }
    case Type::object: {
      std::vector<Member> taken = std::move(other.object);
      set_object() = std::move(taken);
      break;
    }
    default:
      copy_scalar(other);
      break;
  }
  return *this;
}

inline Value& Value::operator=(const Value& other) {
  if (this != &other) {
    Value copy;
    switch (other.type) {
      case Type::string:
        copy.set_string() = other.string;
        break;
      case Type::array:
        copy.set_array() = other.array;
        break;
      case Type::object:
        copy.set_object() = other.object;
        break;
      default:
        copy.copy_scalar(other);
        break;
    }
    *this = std::move(copy);
  }
  return *this;
}

inline void Value::copy_scalar(const Value& other) {
  Type t = other.type;
  switch (t) {
    case Type::boolean: {
      bool b = other.boolean;
      reset();
      boolean = b;
      break;
    }
    case Type::negint: {
      std::int64_t i = other.negint;
      reset();
      negint = i;
      break;
    }
    case Type::floating: {
      double f = other.floating;
      reset();
      floating = f;
      break;
    }
    case Type::uint: {
      std::uint64_t u = other.uint;
      reset();
      uint = u;
      break;
    }
    default:
      reset();
      break;
  }
  type = t;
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
  v.set_string() = std::move(s);
  return v;
}

}  // namespace kov::protocol::json
