#pragma once
// Helpers for the golden tables: one row = an input and the expected outcome as one string,
// "ok <compact JSON written back>" or "err <decode error text>".

#include <string>
#include <string_view>

#include "common/error.h"
#include "protocol/codec.h"

namespace kov::protocol::testing {

template <class T>
std::string decode_outcome(std::string_view text) {
  try {
    T value = codec::from_json<T>(text);
    return "ok " + codec::to_json(value);
  } catch (const common::Error& e) {
    return "err " + e.message();
  }
}

template <class T>
std::string debug_outcome(std::string_view text) {
  try {
    return codec::debug_text(codec::from_json<T>(text));
  } catch (const common::Error& e) {
    return "err " + e.message();
  }
}

struct Row {
  std::string_view input;
  std::string_view expected;
};

}  // namespace kov::protocol::testing
