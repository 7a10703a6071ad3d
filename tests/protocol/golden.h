#pragma once
// Helpers for the golden tables: one row = an input and the expected outcome as one string,
// "ok <compact JSON written back>" or "err <decode error text>", so that a table states both
// directions at once.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "protocol/codec.h"

namespace kov::protocol::testing {

template <class T>
std::string decode_outcome(std::string_view text) {
  try {
    return "ok " + codec::to_json(codec::from_json<T>(text));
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

// Checks every row's outcome of decoding as T.
template <class T>
void expect_rows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    EXPECT_EQ(decode_outcome<T>(row.input), row.expected) << "input: " << row.input;
  }
}

}  // namespace kov::protocol::testing
