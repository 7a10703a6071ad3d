/*
 * Turns channel values into names one for one, so duplicates stay and an empty list gives an empty
 * list.
 */
#include "client/live/subscription_channel.h"

#include "client/live/job_label.h"

namespace kov::client {
namespace {

std::string channel_name(const SubscriptionChannel& channel) {
  switch (channel.kind) {
    case SubscriptionChannel::Jobs:
      return "jobs";
    case SubscriptionChannel::Crons:
      return "crons";
    case SubscriptionChannel::Scopes:
      return "scopes";
    case SubscriptionChannel::System:
      return "system";
    case SubscriptionChannel::Output:
      // Only this kind looks at job_id; the others ignore whatever it holds.
      return "output:" + job_label(channel.job_id);
  }
  // Reached only when kind holds a value outside the enumeration. The switch has no default, so a
  // compiler can warn about a new kind without a case.
  return {};
}

}  // namespace

std::vector<std::string> subscription_channel_name(
    const std::vector<SubscriptionChannel>& channels) {
  std::vector<std::string> names;
  names.reserve(channels.size());
  for (const SubscriptionChannel& channel : channels) names.push_back(channel_name(channel));
  return names;
}

}  // namespace kov::client
