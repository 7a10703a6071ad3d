#pragma once
// A temporary directory for one test, removed with everything in it: the client tests' fixture.

#include "tests/client/test_support.h"

namespace kov::tui::testing {

using client::testing::TempDir;

}  // namespace kov::tui::testing
