/*
 * Plain formatting: ids get no padding or range check, and rejected text is quoted unchanged.
 */
#include "client/live/job_label.h"

#include <fmt/format.h>

namespace kov::client {

std::string job_label(std::uint32_t job_id) {
  return fmt::format("J{}", job_id);
}

std::string InvalidIdError::message() const {
  return fmt::format("invalid {} id {}", kind, text);
}

}  // namespace kov::client
