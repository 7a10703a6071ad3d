/*
 * Binds the members of `PageInfo` to their wire names, with the three counts as `usize`.
 */
#include "protocol/page_info.h"

namespace kov::protocol {

KOV_RECORD(PageInfo, "PageInfo", lenient, field("total", &PageInfo::total, usize),
           field("shown", &PageInfo::shown, usize), field("limit", &PageInfo::limit, usize),
           field("truncated", &PageInfo::truncated))

}  // namespace kov::protocol
