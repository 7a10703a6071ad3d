/*
 * Describes the script records to the codec, from the single item results up to `ScriptInfo`,
 * which nests the others. The tables are `lenient`, unlike those of the requests. Records of union
 * variants stand inside the namespace of their structs, so that short names such as `Job` resolve
 * there.
 */
#include "protocol/script_records.h"

namespace kov::protocol {

KOV_ENUM(ScriptStatus, "ScriptStatus", {"running", "Running"}, {"done", "Done"},
         {"failed", "Failed"})

namespace script_item {
KOV_RECORD(Job, "Job", lenient, field("job_id", &Job::job_id),
           field("start_scope", &Job::start_scope), field("open_hint", &Job::open_hint))
KOV_RECORD(Chain, "Chain", lenient, field("chain_id", &Chain::chain_id),
           field("job_ids", &Chain::job_ids), field("chain", &Chain::chain))
KOV_RECORD(Cron, "Cron", lenient, field("cron_id", &Cron::cron_id))
KOV_RECORD(Message, "Message", lenient, field("text", &Message::text))
}  // namespace script_item

// The tag shares one object with the members of the variant, as in
// `{"kind":"cron","cron_id":"C1"}`, so no variant may have a member called `kind`. Entries follow
// the order of the variant's alternatives.
KOV_INTERNAL_UNION(ScriptItemResult, "ScriptItemResult", "kind", integer_tags,
                   struct_variant("job", "Job"), struct_variant("chain", "Chain"),
                   struct_variant("cron", "Cron"), struct_variant("message", "Message"))

namespace script_source {
KOV_RECORD(File, "File", lenient, field("path", &File::path))
}  // namespace script_source

// `Inline` has no members and thus no record table: its tag alone, `{"kind":"inline"}`, says
// everything.
KOV_INTERNAL_UNION(ScriptSource, "ScriptSource", "kind", integer_tags,
                   unit_variant("inline", "Inline"), struct_variant("file", "File"))

KOV_RECORD(ScriptItemInfo, "ScriptItemInfo", lenient, field("index", &ScriptItemInfo::index, usize),
           field("source", &ScriptItemInfo::source), field("result", &ScriptItemInfo::result))

KOV_RECORD(ScriptSubmitError, "ScriptSubmitError", lenient,
           field("index", &ScriptSubmitError::index, usize),
           field("source", &ScriptSubmitError::source), field("code", &ScriptSubmitError::code),
           field("message", &ScriptSubmitError::message))

KOV_RECORD(ScriptInfo, "ScriptInfo", lenient, field("script_id", &ScriptInfo::script_id),
           field("status", &ScriptInfo::status), field("items", &ScriptInfo::items),
           field("exit_code", &ScriptInfo::exit_code),
           field("failed_item_index", &ScriptInfo::failed_item_index, usize),
           field("submit_error", &ScriptInfo::submit_error))

}  // namespace kov::protocol
