#pragma once
// The messages of the error chain a call throws (outermost first); none when it returns.

#include <functional>
#include <string>
#include <vector>

#include "common/error.h"

namespace kov::common::testing {

inline std::vector<std::string> error_messages(const std::function<void()>& call) {
  try {
    call();
  } catch (const Error& error) {
    return error.messages();
  }
  return {};
}

}  // namespace kov::common::testing
