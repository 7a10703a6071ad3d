#pragma once
// When two paths name the same place by their spelling (no file system access).

#include <string_view>

namespace kov::front {

// True when the paths are byte-equal or have the same components: repeated separators, a
// trailing separator and `.` components other than a leading one make no difference.
bool same_path(std::string_view a, std::string_view b);

}  // namespace kov::front
