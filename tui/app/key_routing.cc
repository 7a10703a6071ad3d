/*
 * Defines a route_key that ignores its arguments and does nothing.
 */
#include "tui/app/key_routing.h"

#include "tui/app/app.h"

namespace kov::tui {

void route_key(App&, const term::KeyEvent&) {}

}  // namespace kov::tui
