#pragma once
// How a job id is shown and named: the letter J and the id in decimal (J7, J0).

#include <cstdint>
#include <string>

namespace kov::client {

std::string job_label(std::uint32_t job_id);

// A text that is not an id of the given kind ("job").
struct InvalidIdError {
  std::string kind;
  std::string text;

  // "invalid {kind} id {text}".
  std::string message() const;
  bool operator==(const InvalidIdError&) const = default;
};

}  // namespace kov::client
