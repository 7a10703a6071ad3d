/*
 * Names the job states in the variant's order: five carry no data, while `Cancelled` wraps a
 * CancelReason.
 */
#include "protocol/job_status.h"

namespace kov::protocol {

KOV_ENUM(CancelReason, "CancelReason", {"User"}, {"ChainAborted"}, {"Timeout"})

KOV_EXTERNAL_UNION(JobStatus, "JobStatus", unit_variant("Pending"), unit_variant("Running"),
                   unit_variant("Done"), unit_variant("Failed"), unit_variant("Killed"),
                   newtype_variant("Cancelled"))

}  // namespace kov::protocol
