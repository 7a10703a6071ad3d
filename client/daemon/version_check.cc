/*
 * Compares the version text a daemon reported with the client's and words the warning. The
 * optional mismatch passes from the comparison to the warning to the printing, and an empty one
 * makes each later step do nothing, so callers can chain them without a test.
 */
#include "client/daemon/version_check.h"

#include <fmt/format.h>

#include <cstdio>

#include "common/utf8.h"
#include "common/visible_text.h"

namespace kov::client {

bool switch_variable_on(const Environment& env, std::string_view name) {
  const std::optional<std::string> value = env.get(name);
  if (!value || !common::is_valid_utf8(*value)) return false;
  return *value == "1" || *value == "true" || *value == "yes";
}

bool version_check_disabled(const Environment& env) {
  return switch_variable_on(env, "KOV_NO_VERSION_CHECK");
}

std::optional<VersionMismatch> compare_daemon_version(std::string_view daemon_version) {
  // Only equality counts, so a newer daemon is a mismatch just as an older one is.
  if (daemon_version == CLIENT_VERSION) return std::nullopt;
  // `client_version` is not given here and takes its default, CLIENT_VERSION.
  return VersionMismatch{std::string(daemon_version)};
}

std::optional<std::string> version_mismatch_warning(const std::optional<VersionMismatch>& mismatch,
                                                    bool with_auto_restart_hint) {
  if (!mismatch) return std::nullopt;
  std::string text = fmt::format(
      "warning: kovd is running a different version (kovd={}, kov={}).\n"
      "  Restart it to pick up the new binary:  `kovd restart`\n"
      "  Or self-update + restart:              `kovd upgrade`\n",
      common::visible_text(mismatch->daemon_version), mismatch->client_version);
  if (with_auto_restart_hint) {
    text += "  Set KOV_AUTO_UPDATE_KOVD=1 to auto-restart on the next launch.\n";
  }
  // The text ends without a newline because those who print it add their own after the `kov: `
  // prefix.
  text += "  Suppress this check with KOV_NO_VERSION_CHECK=1.";
  return text;
}

void print_version_mismatch(const std::optional<VersionMismatch>& mismatch) {
  if (auto warning = version_mismatch_warning(mismatch, false)) {
    const std::string line = fmt::format("kov: {}\n", *warning);
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
}

void warn_on_version_mismatch(std::string_view daemon_version, const Environment& env) {
  // The switch comes first, so nothing is compared or printed when it is on.
  if (version_check_disabled(env)) return;
  print_version_mismatch(compare_daemon_version(daemon_version));
}

}  // namespace kov::client
