/*
 * Declares the JSON shape of the events a message can carry: job and script progress, cron
 * activity, output and control changes. Each record table binds member names to struct fields, and
 * the union table at the end joins the records under their variant names, so the codec can derive
 * reading, writing and debug text from them. A new event needs both a record and a union entry.
 */
#include "protocol/event_payload.h"

namespace kov::protocol {

// Each entry pairs a lower-case text with a capitalised name, unlike the union below, whose
// entries give one name only.
KOV_ENUM(OutputStream, "OutputStream", {"stdout", "Stdout"}, {"stderr", "Stderr"})
KOV_ENUM(ScriptFinishStatus, "ScriptFinishStatus", {"done", "Done"}, {"failed", "Failed"})

namespace event {
// The records are lenient, so members they do not know are ignored and a peer may send extra ones.
// chain_index, chain_total and failed_item_index carry the usize mark, while the id fields do not.
// attachment_id is marked defaulted in all three Fg records, id only in FgOutput. The two chunk
// records share id and stream and differ in the payload member, data or base64.
KOV_RECORD(JobStateChanged, "JobStateChanged", lenient, field("job_id", &JobStateChanged::job_id),
           field("old_state", &JobStateChanged::old_state),
           field("new_state", &JobStateChanged::new_state),
           field("end_scope", &JobStateChanged::end_scope),
           field("chain_id", &JobStateChanged::chain_id),
           field("chain_index", &JobStateChanged::chain_index, usize))
KOV_RECORD(JobCreated, "JobCreated", lenient, field("job_id", &JobCreated::job_id),
           field("pipeline", &JobCreated::pipeline), field("start_scope", &JobCreated::start_scope),
           field("open_hint", &JobCreated::open_hint), field("chain_id", &JobCreated::chain_id),
           field("chain_index", &JobCreated::chain_index, usize),
           field("chain_total", &JobCreated::chain_total, usize))
KOV_RECORD(ChainProgress, "ChainProgress", lenient, field("chain", &ChainProgress::chain))
KOV_RECORD(ScriptItemCreated, "ScriptItemCreated", lenient,
           field("script_id", &ScriptItemCreated::script_id),
           field("item", &ScriptItemCreated::item))
KOV_RECORD(ScriptFinished, "ScriptFinished", lenient,
           field("script_id", &ScriptFinished::script_id), field("status", &ScriptFinished::status),
           field("exit_code", &ScriptFinished::exit_code),
           field("failed_item_index", &ScriptFinished::failed_item_index, usize))
KOV_RECORD(JobRemoved, "JobRemoved", lenient, field("job_id", &JobRemoved::job_id))
KOV_RECORD(CronTriggered, "CronTriggered", lenient, field("cron_id", &CronTriggered::cron_id),
           field("job_id", &CronTriggered::job_id))
KOV_RECORD(CronRemoved, "CronRemoved", lenient, field("cron_id", &CronRemoved::cron_id))
KOV_RECORD(OutputChunk, "OutputChunk", lenient, field("id", &OutputChunk::id),
           field("stream", &OutputChunk::stream), field("data", &OutputChunk::data))
KOV_RECORD(OutputChunkBinary, "OutputChunkBinary", lenient, field("id", &OutputChunkBinary::id),
           field("stream", &OutputChunkBinary::stream), field("base64", &OutputChunkBinary::base64))
KOV_RECORD(OutputEof, "OutputEof", lenient, field("id", &OutputEof::id))
KOV_RECORD(FgOutput, "FgOutput", lenient, field("id", &FgOutput::id).defaulted(),
           field("attachment_id", &FgOutput::attachment_id).defaulted(),
           field("data", &FgOutput::data))
KOV_RECORD(FgControlChanged, "FgControlChanged", lenient, field("id", &FgControlChanged::id),
           field("attachment_id", &FgControlChanged::attachment_id).defaulted(),
           field("control_available", &FgControlChanged::control_available))
KOV_RECORD(FgExited, "FgExited", lenient, field("id", &FgExited::id),
           field("attachment_id", &FgExited::attachment_id).defaulted(),
           field("reason", &FgExited::reason))
KOV_RECORD(ShuttingDown, "ShuttingDown", lenient, field("reason", &ShuttingDown::reason))
}  // namespace event

// Entries hold a name but no type, so position links each one to an alternative of EventPayload;
// the order here is also that of the records above. With external tagging the variant name wraps
// the record: a removed job is an object whose single member JobRemoved holds an object with
// job_id.
KOV_EXTERNAL_UNION(EventPayload, "EventPayload", struct_variant("JobStateChanged"),
                   struct_variant("JobCreated"), struct_variant("ChainProgress"),
                   struct_variant("ScriptItemCreated"), struct_variant("ScriptFinished"),
                   struct_variant("JobRemoved"), struct_variant("CronTriggered"),
                   struct_variant("CronRemoved"), struct_variant("OutputChunk"),
                   struct_variant("OutputChunkBinary"), struct_variant("OutputEof"),
                   struct_variant("FgOutput"), struct_variant("FgControlChanged"),
                   struct_variant("FgExited"), struct_variant("ShuttingDown"))

}  // namespace kov::protocol
