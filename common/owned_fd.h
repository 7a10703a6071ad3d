#pragma once
// A file descriptor that is closed when its owner goes away.

#include <utility>

namespace kov::common {

// Owns one descriptor (or none: -1). Moving hands the descriptor on; the destructor closes it and
// ignores the result, so a caller that must hear about a failed close calls close() itself.
class OwnedFd {
 public:
  OwnedFd() = default;
  explicit OwnedFd(int fd) : fd_(fd) {}
  ~OwnedFd() { reset(); }
  OwnedFd(OwnedFd&& other) noexcept : fd_(other.release()) {}
  OwnedFd& operator=(OwnedFd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = other.release();
    }
    return *this;
  }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Gives the descriptor up without closing it.
  int release() { return std::exchange(fd_, -1); }
  // Closes now and reports a failure as common::Error over the OS error (a deferred write error
  // shows up here on some filesystems). An interrupted close counts as done: the descriptor is
  // gone either way. Nothing happens without a descriptor.
  void close();

 private:
  void reset();

  int fd_ = -1;
};

}  // namespace kov::common
