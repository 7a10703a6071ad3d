/*
 * Builds the error in one place, so its callers' wording matches.
 */
#include "client/commands/selector_error.h"

namespace kov::client {

common::Error selector_utf8_error() {
  return common::Error("session selectors must be valid UTF-8");
}

}  // namespace kov::client
