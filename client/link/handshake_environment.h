#pragma once
// What the handshake tells the daemon about this process: its working directory and environment.

#include <map>
#include <string>

namespace kov::client {

// Every variable of the process environment, sorted by name (bytes), the later of two equal
// names winning. Variables whose name or value is not valid UTF-8 are left out: the wire carries
// text only.
std::map<std::string, std::string> handshake_environment();

// The working directory as text (invalid UTF-8 replaced by U+FFFD). Throws "read current working
// directory for kov session handshake" around the OS error.
std::string handshake_working_directory();

}  // namespace kov::client
