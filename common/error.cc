/*
 * Builds and flattens the chain of messages in an Error. The constructor stores the innermost
 * message and each context call inserts in front of it, so index 0 is the outermost one, which is
 * also what() text.
 */
#include "common/error.h"

#include <new>

namespace kov::common {

Error error_from_exception(const std::exception& e) {
  // This test has to come first: going through what() would keep the outermost message of an Error
  // and lose its causes.
  if (const auto* error = dynamic_cast<const Error*>(&e)) return *error;
  if (dynamic_cast<const std::bad_alloc*>(&e)) return Error("out of memory");
  return Error(e.what());
}

Error::Error(std::string message) {
  messages_.push_back(std::move(message));
}

Error& Error::context(std::string message) & {
  messages_.insert(messages_.begin(), std::move(message));
  return *this;
}

Error&& Error::context(std::string message) && {
  messages_.insert(messages_.begin(), std::move(message));
  return std::move(*this);
}

std::string one_line(const Error& error) {
  std::string text;
  for (const std::string& message : error.messages()) {
    if (!text.empty()) text += ": ";
    text += message;
  }
  return text;
}

}  // namespace kov::common
