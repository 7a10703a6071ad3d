/*
 * Turns a profile name into a concrete socket path or ssh profile. Both resolve functions validate
 * the settings first and then share resolve_by_name, which tries the configured profiles and runs
 * host discovery only if that finds nothing. lookup_transport_profile does the matching on a
 * merged table built for each call, so the settings are never changed. Discovery errors stop a
 * resolution, while discover_ssh_hosts_or_warn logs them and goes on.
 */
#include "client/config/transport_resolution.h"

#include <fmt/format.h>

#include <map>

#include "client/config/default_socket_path.h"
#include "client/config/transport_validation.h"
#include "common/error.h"
#include "common/logging.h"

namespace kov::client {
namespace {

common::Error unknown_profile(std::string_view name) {
  return common::Error(fmt::format("unknown client transport profile `{}`", name));
}

ResolvedTransport resolve_by_name(const TransportConfig& settings, std::string_view name,
                                  const Environment& env) {
  // Configured profiles and `local` resolve without any discovery.
  if (auto found = lookup_transport_profile(settings, name, {}, env)) return *found;
  // With auto-detection off a second lookup would ignore the hosts anyway, so the name is final
  // here.
  if (!settings.auto_detect_ssh) throw unknown_profile(name);
  HostSet hosts = common::with_context(
      fmt::format("auto-detect SSH profiles while resolving unknown client transport profile `{}`",
                  name),
      [&] { return discover_ssh_hosts(settings.discovery, env); });
  // Same lookup, now with hosts: for an unconfigured `gpu1` that discovery found, it gives an ssh
  // profile with destination `gpu1` and the default commands.
  if (auto found = lookup_transport_profile(settings, name, hosts, env)) return *found;
  throw unknown_profile(name);
}

}  // namespace

const std::string& ResolvedTransport::profile_name() const {
  // The explicit reference return type matters: a deduced one would copy the string, and the
  // function would return a reference to a temporary.
  return std::visit([](const auto& v) -> const std::string& { return v.profile_name; }, value);
}

std::optional<ResolvedTransport> lookup_transport_profile(const TransportConfig& settings,
                                                          std::string_view name,
                                                          const HostSet& discovered,
                                                          const Environment& env) {
  // A private copy that can take the built-in and discovered entries. std::less<> lets find accept
  // the string_view without building a string.
  std::map<std::string, TransportProfile, std::less<>> table(settings.profiles.begin(),
                                                             settings.profiles.end());
  auto local = table.find("local");
  if (local == table.end()) {
    table.emplace("local", UnixProfile{});
  } else if (!std::holds_alternative<UnixProfile>(local->second)) {
    // `local` is unix even in settings that did not pass validation, which refuses an ssh `local`.
    local->second = UnixProfile{};
  }
  if (settings.auto_detect_ssh) {
    for (const std::string& host : discovered) {
      // try_emplace keeps a configured profile of the same name, and `local` stays unix.
      table.try_emplace(host, SshProfile{.destination = host});
    }
  }
  auto it = table.find(name);
  if (it == table.end()) return std::nullopt;
  if (const auto* ssh = std::get_if<SshProfile>(&it->second)) {
    return ResolvedTransport{ResolvedTransport::Ssh{it->first, *ssh}};
  }
  const auto& unix_profile = std::get<UnixProfile>(it->second);
  // The default path is worked out only for a unix profile without a socket of its own.
  return ResolvedTransport{ResolvedTransport::Unix{
      it->first, unix_profile.socket ? *unix_profile.socket : default_socket_path(env)}};
}

ResolvedTransport resolve_active_transport(const TransportConfig& settings,
                                           const std::optional<std::string>& socket_override,
                                           const Environment& env) {
  // Runs before the override is considered, so broken settings fail even when KOV_SOCKET would
  // make them irrelevant.
  validate_transport_settings(settings);
  if (socket_override) {
    // A KOV_SOCKET that is set but empty is an error here, not a fall back to the default profile.
    validate_text_setting("KOV_SOCKET", *socket_override);
    return ResolvedTransport{ResolvedTransport::Unix{"env:KOV_SOCKET", *socket_override}};
  }
  return resolve_by_name(settings, settings.default_profile, env);
}

ResolvedTransport resolve_named_transport(const TransportConfig& settings, std::string_view name,
                                          const Environment& env) {
  validate_transport_settings(settings);
  return resolve_by_name(settings, name, env);
}

HostSet discover_ssh_hosts_or_warn(const HostDiscoveryConfig& discovery, const Environment& env) {
  try {
    // Only common::Error becomes a warning; other exceptions still reach the caller.
    return discover_ssh_hosts(discovery, env);
  } catch (const common::Error& e) {
    common::log_event(common::LogLevel::Warn, "transport_settings",
                      "failed to auto-detect transport profiles", {{"error", e.message()}});
    return {};
  }
}

}  // namespace kov::client
