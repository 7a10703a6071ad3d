/*
 * Binds the attachment record and its role to their wire names; `id` is the one field not marked
 * as defaulted.
 */
#include "protocol/foreground_attachment_info.h"

namespace kov::protocol {

// The names match enumerators by position alone, so keep the header's order. Each role lists two
// spellings, lower-case first.
KOV_ENUM(ForegroundRole, "ForegroundRole", {"controller", "Controller"}, {"observer", "Observer"})

KOV_RECORD(ForegroundAttachmentInfo, "ForegroundAttachmentInfo", lenient,
           field("id", &ForegroundAttachmentInfo::id),
           field("attachment_id", &ForegroundAttachmentInfo::attachment_id).defaulted(),
           field("role", &ForegroundAttachmentInfo::role).defaulted(),
           field("control_available", &ForegroundAttachmentInfo::control_available).defaulted(),
           field("snapshot", &ForegroundAttachmentInfo::snapshot).defaulted(),
           field("snapshot_truncated", &ForegroundAttachmentInfo::snapshot_truncated).defaulted())

}  // namespace kov::protocol
