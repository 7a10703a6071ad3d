/*
 * Leaves the App unchanged, as copy_to_clipboard has an empty body.
 */
#include "tui/app/clipboard.h"

#include "tui/app/app.h"

namespace kov::tui {

void copy_to_clipboard(App&) {}

}  // namespace kov::tui
