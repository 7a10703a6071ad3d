#pragma once
// The daemon's event channels that the application subscribes to, and their names on the wire.

#include <cstdint>
#include <string>
#include <vector>

namespace kov::client {

struct SubscriptionChannel {
  enum Kind { Jobs, Crons, Scopes, System, Output };
  Kind kind = Jobs;
  std::uint32_t job_id = 0;  // for Output

  static SubscriptionChannel output(std::uint32_t job_id) { return {Output, job_id}; }
  bool operator==(const SubscriptionChannel&) const = default;
};

// "jobs", "crons", "scopes", "system", or "output:" and the job label (output:J12), in order.
std::vector<std::string> subscription_channel_name(
    const std::vector<SubscriptionChannel>& channels);

}  // namespace kov::client
