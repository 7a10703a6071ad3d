#include "common/owned_fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "common/error.h"

namespace kov::common {
namespace {

bool is_open(int fd) {
  return ::fcntl(fd, F_GETFD) != -1;
}

int open_null() {
  const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (fd < 0) std::abort();
  return fd;
}

// The descriptor is closed exactly once, by whoever owns it last; a released one stays open.
TEST(OwnedFd, ClosesWhatItOwnsOnce) {
  const int a = open_null();
  {
    OwnedFd first(a);
    OwnedFd second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(second.get(), a);
    OwnedFd third;
    third = std::move(second);
    EXPECT_EQ(third.get(), a);
    EXPECT_TRUE(is_open(a));
  }
  EXPECT_FALSE(is_open(a));

  const int b = open_null();
  {
    OwnedFd owner(b);
    EXPECT_EQ(owner.release(), b);
    EXPECT_EQ(owner.get(), -1);
  }
  EXPECT_TRUE(is_open(b));

  // Assigning over an owner closes what it held.
  OwnedFd owner(b);
  owner = OwnedFd(open_null());
  EXPECT_FALSE(is_open(b));
}

TEST(OwnedFd, CloseReportsAFailure) {
  OwnedFd owner(open_null());
  const int fd = owner.get();
  owner.close();
  EXPECT_FALSE(is_open(fd));
  EXPECT_FALSE(owner);
  owner.close();  // nothing left to close

  const int stray = open_null();
  ::close(stray);
  OwnedFd closed_elsewhere(stray);
  try {
    closed_elsewhere.close();
    ADD_FAILURE() << "closing a closed descriptor succeeded";
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "Bad file descriptor (os error 9)");
  }
}

}  // namespace
}  // namespace kov::common
