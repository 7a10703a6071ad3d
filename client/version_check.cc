/*
 * Returns at once, reading neither the version nor the environment.
 */
#include "client/version_check.h"

namespace kov::client {

void warn_on_version_mismatch(std::string_view, const Environment&) {}

}  // namespace kov::client
