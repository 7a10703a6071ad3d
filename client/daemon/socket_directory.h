#pragma once
// The `kov-shell` directory that holds the local daemon's socket, checked before a daemon is
// started into it: whoever controls that directory controls which socket the clients reach.

#include <filesystem>

namespace kov::client {

// Passes when `directory` is a real directory (not a symbolic link), owned by this user and
// writable by nobody else, or when it does not exist. Otherwise throws common::Error "socket
// directory {} {what is wrong}; refusing to start kovd there" ("is a symbolic link", "is not a
// directory", "is owned by uid
// {}, not by this user (uid {})", "is writable by group or others (mode {:04o})"), or the OS
// error of looking at it under "inspect socket directory {}".
void check_socket_directory(const std::filesystem::path& directory);

}  // namespace kov::client
