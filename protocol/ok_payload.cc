/*
 * Describes the payloads that a successful response can carry, as tables handed to macros instead
 * of hand-written code for each type. The records in namespace `ok` come first and pair the field
 * names of a struct with its members; the union at the end then lists the variant names of
 * `OkPayload`. Each `struct_variant` there has a record of the same name here, while the
 * `newtype_variant` names have none. A new struct payload therefore needs an entry in both places,
 * spelled alike.
 */
#include "protocol/ok_payload.h"

namespace kov::protocol {

namespace ok {
// Each field pairs a name in quotes with a pointer to a member. The compiler rejects a pointer to
// a member that does not exist, but nothing in these lines ties the quoted name to it, so a typing
// error in the string still compiles. Options are set field by field: `warnings` is marked
// `defaulted()` in both JobCreated and ChainCreated, and `base64` is marked `skip_if_none()` in
// both Output and TextOutput. Keep such pairs in step when one of them changes.
KOV_RECORD(Ack, "Ack", lenient)
KOV_RECORD(ScriptCreated, "ScriptCreated", lenient, field("script_id", &ScriptCreated::script_id),
           field("source", &ScriptCreated::source), field("items", &ScriptCreated::items),
           field("submit_error", &ScriptCreated::submit_error))
KOV_RECORD(JobCreated, "JobCreated", lenient, field("job_id", &JobCreated::job_id),
           field("start_scope", &JobCreated::start_scope),
           field("open_hint", &JobCreated::open_hint), field("chain_id", &JobCreated::chain_id),
           field("chain_index", &JobCreated::chain_index, usize),
           field("chain_total", &JobCreated::chain_total, usize),
           field("warnings", &JobCreated::warnings).defaulted())
KOV_RECORD(ChainCreated, "ChainCreated", lenient, field("chain_id", &ChainCreated::chain_id),
           field("job_ids", &ChainCreated::job_ids), field("chain", &ChainCreated::chain),
           field("warnings", &ChainCreated::warnings).defaulted())
KOV_RECORD(CronAdded, "CronAdded", lenient, field("cron_id", &CronAdded::cron_id))
KOV_RECORD(ScopeCreated, "ScopeCreated", lenient, field("hash", &ScopeCreated::hash),
           field("summary", &ScopeCreated::summary))
KOV_RECORD(JobListPage, "JobListPage", lenient, field("jobs", &JobListPage::jobs),
           field("page", &JobListPage::page))
KOV_RECORD(CronListPage, "CronListPage", lenient, field("crons", &CronListPage::crons),
           field("page", &CronListPage::page))
KOV_RECORD(ScopeListPage, "ScopeListPage", lenient, field("scopes", &ScopeListPage::scopes),
           field("page", &ScopeListPage::page))
KOV_RECORD(Output, "Output", lenient, field("id", &Output::id), field("data", &Output::data),
           field("truncated", &Output::truncated), field("encoding", &Output::encoding).defaulted(),
           field("base64", &Output::base64).skip_if_none())
KOV_RECORD(JobOutput, "JobOutput", lenient, field("id", &JobOutput::id),
           field("stdout", &JobOutput::stdout), field("stderr", &JobOutput::stderr),
           field("stderr_pty_merged", &JobOutput::stderr_pty_merged))
KOV_RECORD(EvalText, "EvalText", lenient, field("text", &EvalText::text))
KOV_RECORD(TextOutput, "TextOutput", lenient, field("text", &TextOutput::text),
           field("truncated", &TextOutput::truncated),
           field("encoding", &TextOutput::encoding).defaulted(),
           field("base64", &TextOutput::base64).skip_if_none())
KOV_RECORD(CompletionList, "CompletionList", lenient, field("items", &CompletionList::items))
KOV_RECORD(HighlightResult, "HighlightResult", lenient, field("spans", &HighlightResult::spans))
KOV_RECORD(FgRoleChanged, "FgRoleChanged", lenient, field("id", &FgRoleChanged::id),
           field("attachment_id", &FgRoleChanged::attachment_id).defaulted(),
           field("role", &FgRoleChanged::role),
           field("control_available", &FgRoleChanged::control_available))
KOV_RECORD(Pong, "Pong", lenient, field("version", &Pong::version),
           field("instance_id", &Pong::instance_id).defaulted(),
           field("generation_id", &Pong::generation_id).defaulted(),
           field("ready", &Pong::ready).defaulted(),
           field("protocol_version", &Pong::protocol_version),
           field("capabilities", &Pong::capabilities))
KOV_RECORD(RestartAccepted, "RestartAccepted", lenient,
           field("restart_id", &RestartAccepted::restart_id),
           field("daemon_instance_id", &RestartAccepted::daemon_instance_id),
           field("target_generation", &RestartAccepted::target_generation))
}  // namespace ok

// The entries are bare names without their C++ types, so compare the list with the declaration of
// `OkPayload` before adding, moving or removing one. Single items and plain lists, such as JobInfo
// and JobList, are newtype variants, while JobListPage is a struct variant because its record
// holds `page` beside `jobs`.
KOV_EXTERNAL_UNION(
    OkPayload, "OkPayload", struct_variant("Ack"), struct_variant("ScriptCreated"),
    struct_variant("JobCreated"), struct_variant("ChainCreated"), struct_variant("CronAdded"),
    struct_variant("ScopeCreated"), newtype_variant("JobInfo"), newtype_variant("JobList"),
    struct_variant("JobListPage"), newtype_variant("CronList"), struct_variant("CronListPage"),
    newtype_variant("ScopeInfo"), newtype_variant("ScopeList"), struct_variant("ScopeListPage"),
    newtype_variant("SessionInfo"), newtype_variant("SessionList"), newtype_variant("ScriptInfo"),
    struct_variant("Output"), struct_variant("JobOutput"), struct_variant("EvalText"),
    struct_variant("TextOutput"), struct_variant("CompletionList"),
    struct_variant("HighlightResult"), newtype_variant("FgAttached"),
    struct_variant("FgRoleChanged"), struct_variant("Pong"), struct_variant("RestartAccepted"))

}  // namespace kov::protocol
