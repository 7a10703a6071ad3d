/*
 * Sets only the kind; the other fields keep their member defaults.
 */
#include "tui/app/state/pending_request.h"

namespace kov::tui {

PendingRequest background_request(PendingKind kind) {
  PendingRequest pending;
  pending.kind = std::move(kind);
  return pending;
}

}  // namespace kov::tui
