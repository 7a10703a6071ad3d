#pragma once
// The fixed texts kov-client prints for help and version.

#include <string_view>

namespace kov::client {

extern const std::string_view kVersionLine;
extern const std::string_view kMainUsage;
extern const std::string_view kFgUsage;
extern const std::string_view kSessionUsage;
extern const std::string_view kTargetUsage;

}  // namespace kov::client
