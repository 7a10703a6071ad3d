#pragma once
// The client's own version, which every program prints, and the check of a daemon's version
// against it: the comparison, the warning text and its switches.

#include <optional>
#include <string>
#include <string_view>

#include "client/config/environment.h"
#include "common/version.h"

namespace kov::client {

inline constexpr std::string_view CLIENT_VERSION = common::kVersion;

// A daemon whose version text differs from the client's.
struct VersionMismatch {
  std::string daemon_version;
  std::string client_version{CLIENT_VERSION};
  bool operator==(const VersionMismatch&) const = default;
};

// True when the variable is set to exactly "1", "true" or "yes" (valid UTF-8, case-sensitive,
// no trimming). Switches KOV_NO_VERSION_CHECK and KOV_AUTO_UPDATE_KOVD.
bool switch_variable_on(const Environment& env, std::string_view name);

// KOV_NO_VERSION_CHECK is on.
bool version_check_disabled(const Environment& env);

// None when `daemon_version` equals CLIENT_VERSION byte for byte.
std::optional<VersionMismatch> compare_daemon_version(std::string_view daemon_version);

// The multi-line warning (no final newline), with the auto-restart hint when asked; none
// without a mismatch. The daemon's version is shown with its control characters escaped.
std::optional<std::string> version_mismatch_warning(const std::optional<VersionMismatch>& mismatch,
                                                    bool with_auto_restart_hint);

// Writes "kov: " and the warning without the hint to standard error, when there is a mismatch.
void print_version_mismatch(const std::optional<VersionMismatch>& mismatch);

// The whole check for a remote daemon: nothing when switched off, else the warning without the
// hint when the versions differ.
void warn_on_version_mismatch(std::string_view daemon_version, const Environment& env);

}  // namespace kov::client
