/*
 * Gives `OpenHint` its wire names, in the order of the enumerators.
 */
#include "protocol/open_hint.h"

namespace kov::protocol {

KOV_ENUM(OpenHint, "OpenHint", {"stream", "Stream"}, {"fg", "Fg"})

}  // namespace kov::protocol
