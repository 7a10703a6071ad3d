#pragma once
// The local daemon: where its socket lies by default.

#include <filesystem>

#include "client/environment.h"

namespace kov::client {

// `kovd.sock` in `kov-shell` under XDG_RUNTIME_DIR, else under TMPDIR, else under /tmp; an empty
// variable counts as unset.
std::filesystem::path default_socket_path(const Environment& env);

}  // namespace kov::client
