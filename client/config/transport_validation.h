#pragma once
// Checks every loaded `transport` section passes before it is used. The messages name the
// offending setting by its dotted label, such as transport.profiles.gpu1.destination.

#include <string>
#include <string_view>

#include "client/config/transport_config.h"

namespace kov::client {

// Throws the first rule the settings break: the default profile, a reserved ssh `local`, then
// each profile in name order.
void validate_transport_settings(const TransportConfig& config);

// `value` (raw bytes) must be UTF-8, not blank and without surrounding white space.
void validate_text_setting(std::string_view label, std::string_view value);

void validate_default_profile(std::string_view name);
void validate_profile_name(std::string_view name);
void validate_profile_field(std::string_view profile, std::string_view field,
                            std::string_view value);

// "transport.profiles.{name}".
std::string profile_setting_label(std::string_view name);

}  // namespace kov::client
