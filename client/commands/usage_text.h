#pragma once
// The fixed texts kov-client prints for `--help` and `--version` (each command's own usage text
// is beside its parser).

#include <string_view>

namespace kov::client {

extern const std::string_view kVersionLine;
extern const std::string_view kMainUsage;

}  // namespace kov::client
