/*
 * A mouse event given to this function leaves the app unchanged.
 */
#include "tui/app/mouse_routing.h"

#include "tui/app/app.h"

namespace kov::tui {

void route_mouse(App&, const term::MouseEvent&) {}

}  // namespace kov::tui
