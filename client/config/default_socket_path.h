#pragma once
// Where the local daemon's socket lies when no profile or KOV_SOCKET names one.

#include <filesystem>

#include "client/config/environment.h"

namespace kov::client {

// `kovd.sock` in `kov-shell` under XDG_RUNTIME_DIR, else under TMPDIR, else under /tmp; an empty
// variable counts as unset.
std::filesystem::path default_socket_path(const Environment& env);

}  // namespace kov::client
