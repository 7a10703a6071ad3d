#include "common/atomic_file.h"

#include <errno.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>

#include "common/error.h"
#include "common/os_error.h"
#include "common/owned_fd.h"
#include "common/write_all.h"

namespace kov::common {
namespace {

// The same limit the kernel puts on one path lookup.
constexpr int kMaxSymlinks = 40;

// The file a chain of symbolic links ends at (the path itself when it is none); a link may point
// to a file that does not exist yet.
std::filesystem::path final_target(std::filesystem::path path) {
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    if (hops == kMaxSymlinks) throw os_error(ELOOP);
    std::error_code ec;
    std::filesystem::path next = std::filesystem::read_symlink(path, ec);
    if (ec) throw os_error(ec.value());
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
}

std::string random_suffix() {
  std::random_device device;
  return fmt::format("{:08x}{:08x}", device(), device());
}

// Makes the rename itself durable; the file is already in place, so a failure here is not one
// of the write.
void sync_directory(const std::filesystem::path& dir) {
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  OwnedFd guard(fd);
  (void)fsync(fd);
}

}  // namespace

AtomicReplacement::AtomicReplacement(const std::filesystem::path& path, std::optional<mode_t> mode)
    : target_(final_target(path)), mode_(mode) {
  struct stat old {};
  if (stat(target_.c_str(), &old) == 0) {
    // A device or FIFO (a link may lead anywhere) is never replaced by a file of ours.
    if (!S_ISREG(old.st_mode) && !S_ISDIR(old.st_mode)) throw Error("not a regular file");
    old_owner_ = Owner{old.st_uid, old.st_gid};
    if (!mode_) mode_ = old.st_mode & 07777;
  }
  const std::filesystem::path dir = target_.has_parent_path() ? target_.parent_path() : ".";
  for (int attempt = 0;; ++attempt) {
    temp_ =
        dir / fmt::format(".{}.{}-{}.tmp", target_.filename().string(), getpid(), random_suffix());
    const int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                          mode_.value_or(0666));
    if (fd >= 0) {
      file_ = OwnedFd(fd);
      break;
    }
    if (errno == EEXIST && attempt < 16) continue;
    throw os_error(errno);
  }
}

void AtomicReplacement::secure() {
  secured_ = true;
  if (old_owner_ && fchown(file_.get(), old_owner_->uid, old_owner_->gid) != 0) {
    // Only a privileged writer may give the file back to its owner; the mode still holds.
  }
  if (!mode_) return;
  int result;
  do {
    result = fchmod(file_.get(), *mode_);
  } while (result != 0 && errno == EINTR);
  if (result != 0) throw os_error(errno);
}

AtomicReplacement::~AtomicReplacement() {
  if (temp_.empty()) return;
  file_ = OwnedFd();
  ::unlink(temp_.c_str());
}

void AtomicReplacement::commit(std::string_view contents) {
  if (!secured_) secure();
  write_all(file_.get(), contents);
  if (fsync(file_.get()) != 0) throw os_error(errno);
  file_.close();
  if (::rename(temp_.c_str(), target_.c_str()) != 0) throw os_error(errno);
  temp_.clear();
  sync_directory(target_.parent_path());
}

void replace_file_atomically(const std::filesystem::path& path, std::string_view contents,
                             std::optional<mode_t> mode) {
  AtomicReplacement replacement(path, mode);
  replacement.commit(contents);
}

}  // namespace kov::common
