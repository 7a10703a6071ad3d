#pragma once
// A claim or release of control over the attached foreground job, waiting for its reply.

#include <cstdint>
#include <string>

#include "protocol/foreground_attachment_info.h"

namespace kov::tui {

struct PendingRoleRequest {
  std::string job_id;               // the attached job when the request was made
  std::uint64_t attachment_id = 0;  // likewise
  protocol::ForegroundRole requested_role = protocol::ForegroundRole::Controller;
  bool operator==(const PendingRoleRequest&) const = default;
};

}  // namespace kov::tui
