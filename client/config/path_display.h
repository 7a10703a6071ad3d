#pragma once
// How a path appears in messages and text output: its bytes as UTF-8 text, each invalid
// sequence replaced by U+FFFD.

#include <filesystem>
#include <string>

#include "common/utf8.h"

namespace kov::client {

inline std::string display_path(const std::filesystem::path& path) {
  return common::to_utf8_lossy(path.native());
}

}  // namespace kov::client
