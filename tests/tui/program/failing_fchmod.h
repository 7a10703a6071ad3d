#pragma once
// Makes fchmod fail for one test: while a FailingFchmod lives, the next `times` calls of fchmod
// in this test program fail with `error` without changing anything; later calls work as always.
// (The test program's own fchmod stands in for the C library's.)

namespace kov::tui::testing {

class FailingFchmod {
 public:
  FailingFchmod(int error, int times);
  ~FailingFchmod();
  FailingFchmod(const FailingFchmod&) = delete;
  FailingFchmod& operator=(const FailingFchmod&) = delete;

  // The calls made while it lived, failed or not.
  int calls() const;
};

}  // namespace kov::tui::testing
