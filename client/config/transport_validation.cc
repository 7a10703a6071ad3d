/*
 * Holds the text rules for transport settings and the walk that applies them to a whole config.
 * Values are compared with their trimmed form and never changed, so what passes is used exactly as
 * written. The small validators differ mainly in the label they put in the message, and the first
 * broken rule throws.
 */
#include "client/config/transport_validation.h"

#include <fmt/format.h>

#include "common/error.h"
#include "common/utf8.h"
#include "common/white_space.h"

namespace kov::client {
namespace {

// The shared text rule: not blank, and nothing to trim.
void check_trimmed(std::string_view label, std::string_view value) {
  std::string_view trimmed = common::trim_white_space(value);
  // Comes first so that a value of white space alone is called empty. With ` gpu1` the trimmed
  // text has 4 bytes against 5, and the next test rejects it.
  if (trimmed.empty()) throw common::Error(fmt::format("{} must not be empty", label));
  if (trimmed.size() != value.size()) {
    throw common::Error(fmt::format("{} must not have leading or trailing whitespace", label));
  }
}

}  // namespace

std::string profile_setting_label(std::string_view name) {
  return fmt::format("transport.profiles.{}", name);
}

void validate_text_setting(std::string_view label, std::string_view value) {
  // Tested on the raw bytes before any trimming.
  if (!common::is_valid_utf8(value)) {
    throw common::Error(fmt::format("{} must be valid UTF-8", label));
  }
  check_trimmed(label, value);
}

void validate_default_profile(std::string_view name) {
  check_trimmed("transport.default_profile", name);
}

void validate_profile_name(std::string_view name) {
  std::string_view trimmed = common::trim_white_space(name);
  if (trimmed.empty()) throw common::Error("transport profile names must not be empty");
  if (trimmed.size() != name.size()) {
    throw common::Error("transport profile names must not have leading or trailing whitespace");
  }
}

void validate_profile_field(std::string_view profile, std::string_view field,
                            std::string_view value) {
  check_trimmed(fmt::format("{}.{}", profile_setting_label(profile), field), value);
}

void validate_transport_settings(const TransportConfig& config) {
  // Checks the text only. A default profile that names nothing known passes here and fails when it
  // is resolved.
  validate_default_profile(config.default_profile);
  // Stands before the loop so that an ssh `local` gets this message even if its fields are broken
  // too. A missing `local` is fine.
  if (auto local = config.profiles.find("local");
      local != config.profiles.end() && std::holds_alternative<SshProfile>(local->second)) {
    throw common::Error(
        fmt::format("{} is reserved for unix transport", profile_setting_label("local")));
  }
  for (const auto& [name, profile] : config.profiles) {
    validate_profile_name(name);
    if (const auto* ssh = std::get_if<SshProfile>(&profile)) {
      // Must precede the `-` test: it has already refused leading white space, so the first byte
      // is the start of the first word.
      validate_profile_field(name, "destination", ssh->destination);
      // ssh reads a first word beginning with `-` as one of its options.
      if (ssh->destination.starts_with('-')) {
        throw common::Error(
            fmt::format("{}.destination must not begin with `-`, which ssh would read as an option",
                        profile_setting_label(name)));
      }
      validate_profile_field(name, "gateway_command", ssh->gateway_command);
      // The variant has two alternatives, so a profile that is not ssh must be unix and std::get
      // cannot throw. Without a socket there is nothing to check.
      validate_profile_field(name, "start_command", ssh->start_command);
    } else if (const auto& unix_profile = std::get<UnixProfile>(profile); unix_profile.socket) {
      validate_text_setting(fmt::format("{}.socket", profile_setting_label(name)),
                            unix_profile.socket->native());
    }
  }
}

}  // namespace kov::client
