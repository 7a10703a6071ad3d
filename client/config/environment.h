#pragma once
// The environment variables a client reads, as a value: looked up by name or walked in order.
// Code that reads the environment takes one of these, so that it can be given any environment.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kov::client {

struct Environment {
  // Name and value as raw bytes, in the environment's own order.
  std::vector<std::pair<std::string, std::string>> variables;

  // The value of the first variable called `name`; none when it is not set.
  std::optional<std::string> get(std::string_view name) const;
  // Like get, but an empty value counts as unset.
  std::optional<std::string> get_non_empty(std::string_view name) const;
};

// The environment of this process at the moment of the call.
Environment process_environment();

}  // namespace kov::client
