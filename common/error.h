#pragma once
// The one error type of the project: a message with the chain of context added on the way out.

#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace kov::common {

class Error : public std::exception {
 public:
  explicit Error(std::string message);

  // Wraps this error in an outer context message ("read config {}").
  Error& context(std::string message) &;
  Error&& context(std::string message) &&;

  // Outermost first; never empty.
  const std::vector<std::string>& messages() const { return messages_; }
  const std::string& message() const { return messages_.front(); }
  const char* what() const noexcept override { return messages_.front().c_str(); }

 private:
  std::vector<std::string> messages_;
};

// Every message of the chain, outermost first, joined by ": ".
std::string one_line(const Error& error);

// Any exception as an Error: an Error as it is, running out of memory as "out of memory",
// others by their what() text.
Error error_from_exception(const std::exception& e);

// Runs `f`; any Error (or other std::exception) leaving it gets `message` as its outer context.
template <class F>
decltype(auto) with_context(const std::string& message, F&& f) {
  try {
    return std::forward<F>(f)();
  } catch (Error& e) {
    e.context(message);
    throw;
  } catch (const std::exception& e) {
    throw error_from_exception(e).context(message);
  }
}

}  // namespace kov::common
