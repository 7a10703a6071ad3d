#pragma once
// A temporary directory for one test, removed with everything in it, and the reading of a file:
// the client tests' fixtures.

#include "tests/client/test_support.h"

namespace kov::tui::testing {

using client::testing::read_file;
using client::testing::TempDir;

}  // namespace kov::tui::testing
