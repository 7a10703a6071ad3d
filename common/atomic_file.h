#pragma once
// Replacing a file's contents so that it is never seen half written: a new file in the same
// directory, synced, then renamed over the old one. A reader sees the old file or the new one,
// and a failure at any step leaves the old file as it was.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string_view>

#include "common/owned_fd.h"

namespace kov::common {

// One replacement in its three steps, for a caller that words their failures apart: opening
// (the new file made beside the target), securing (its owner and mode set) and writing (the
// contents written, synced and renamed over the target). A replacement that is not committed
// removes its new file.
class AtomicReplacement {
 public:
  // A symbolic link is written through: its final target is replaced and the link stays; a
  // target that exists and is not a regular file (a device, a FIFO, a socket) is refused with
  // "not a regular file". An existing file keeps its owner where we may set it. Its mode is
  // `mode` when given (whatever the umask), else an existing file keeps its mode and a new one
  // gets 0666 less the umask. The directory must exist. Opens the new file, created with that
  // mode less the umask. Throws common::Error over the OS error.
  explicit AtomicReplacement(const std::filesystem::path& path,
                             std::optional<mode_t> mode = std::nullopt);
  ~AtomicReplacement();
  AtomicReplacement(const AtomicReplacement&) = delete;
  AtomicReplacement& operator=(const AtomicReplacement&) = delete;

  // Gives the new file the old one's owner (where we may) and its mode (the umask aside),
  // calling again when a signal interrupted the call; once only. Throws common::Error over the
  // OS error, the target then as it was.
  void secure();

  // Writes `contents` and puts the new file in the target's place (secured first, when secure
  // was not called); once only. Throws common::Error over the OS error, the target then as it
  // was.
  void commit(std::string_view contents);

 private:
  std::filesystem::path target_;
  std::filesystem::path temp_;
  OwnedFd file_;
  std::optional<mode_t> mode_;
  struct Owner {
    uid_t uid;
    gid_t gid;
  };
  std::optional<Owner> old_owner_;  // of the file replaced, when there is one
  bool secured_ = false;
};

// All three steps at once: writes `contents` to `path`, creating the file when it does not exist,
// as AtomicReplacement describes.
void replace_file_atomically(const std::filesystem::path& path, std::string_view contents,
                             std::optional<mode_t> mode = std::nullopt);

}  // namespace kov::common
