#pragma once
// A file size limit for one test, to make a write fail half-way: while it lives, a write past
// `bytes` fails with "File too large" (EFBIG) instead of SIGXFSZ ending the test. The limit binds
// root as well. The old limit and signal disposition come back when it goes.

#include <signal.h>
#include <sys/resource.h>

namespace kov::common::testing {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    if (::sigaction(SIGXFSZ, &ignore, &old_action_) != 0) return;
    signal_ignored_ = true;
    if (::getrlimit(RLIMIT_FSIZE, &old_limit_) != 0) return;
    struct rlimit small = old_limit_;
    small.rlim_cur = bytes;
    active_ = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  ~FileSizeLimit() {
    if (active_) ::setrlimit(RLIMIT_FSIZE, &old_limit_);
    if (signal_ignored_) ::sigaction(SIGXFSZ, &old_action_, nullptr);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  // Whether the limit was put in place.
  bool active() const { return active_; }

 private:
  struct sigaction old_action_ {};
  struct rlimit old_limit_ {};
  bool signal_ignored_ = false;
  bool active_ = false;
};

}  // namespace kov::common::testing
