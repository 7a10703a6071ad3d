#include "common/error.h"

namespace kov::common {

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
