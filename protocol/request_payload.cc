/*
 * Describes the requests to the codec in two layers: a record table for each struct of namespace
 * `request`, then one union table that joins them under `RequestPayload`. The variant name picks
 * the request, and that variant's record table covers its members. The strings are the wire
 * format: changing one breaks peers that use the old name, while a C++ member can be renamed if
 * its `field` string stays. A new request needs its struct, a record here and a place in both the
 * union table and the variant.
 */
#include "protocol/request_payload.h"

namespace kov::protocol {

// Both entries give a single name, where `OpenHint`, for one, gives a wire name and a declared
// name. Entries must follow the order of the enumerators, since `wire_name` finds an entry by the
// numeric value of the enum.
KOV_ENUM(EvalMode, "EvalMode", {"Job"}, {"Cron"})

namespace request {
// Because the records are `strict`, a client that sends a newly added member to a daemon whose
// table lacks it gets an error, not a silent skip. `refresh`, in `Handshake` and `AttachSession`,
// is the one member marked `defaulted()`. `usize` goes with the 64-bit numbers; the 16-bit `cols`
// and `rows` of `FgResize` go without it.
KOV_RECORD(Eval, "Eval", strict, field("input", &Eval::input), field("mode", &Eval::mode))
KOV_RECORD(RunScript, "RunScript", strict, field("path", &RunScript::path),
           field("input", &RunScript::input))
KOV_RECORD(Handshake, "Handshake", strict, field("session_id", &Handshake::session_id),
           field("cwd", &Handshake::cwd), field("env", &Handshake::env),
           field("refresh", &Handshake::refresh).defaulted())
KOV_RECORD(CreateSession, "CreateSession", strict, field("name", &CreateSession::name))
KOV_RECORD(ListSessions, "ListSessions", strict)
KOV_RECORD(ListArchivedSessions, "ListArchivedSessions", strict)
KOV_RECORD(ListAllSessions, "ListAllSessions", strict)
KOV_RECORD(ArchiveSession, "ArchiveSession", strict, field("selector", &ArchiveSession::selector))
KOV_RECORD(RestoreSession, "RestoreSession", strict, field("selector", &RestoreSession::selector))
KOV_RECORD(AttachSession, "AttachSession", strict, field("selector", &AttachSession::selector),
           field("refresh", &AttachSession::refresh).defaulted())
KOV_RECORD(SessionInfo, "SessionInfo", strict, field("selector", &SessionInfo::selector))
KOV_RECORD(Subscribe, "Subscribe", strict, field("channels", &Subscribe::channels))
KOV_RECORD(Unsubscribe, "Unsubscribe", strict, field("channels", &Unsubscribe::channels))
KOV_RECORD(FgAttach, "FgAttach", strict, field("id", &FgAttach::id))
KOV_RECORD(FgWatch, "FgWatch", strict, field("id", &FgWatch::id))
KOV_RECORD(FgClaimControl, "FgClaimControl", strict)
KOV_RECORD(FgReleaseControl, "FgReleaseControl", strict)
KOV_RECORD(FgDetach, "FgDetach", strict)
KOV_RECORD(FgInput, "FgInput", strict, field("data", &FgInput::data))
KOV_RECORD(FgResize, "FgResize", strict, field("cols", &FgResize::cols),
           field("rows", &FgResize::rows))
KOV_RECORD(Complete, "Complete", strict, field("input", &Complete::input),
           field("cursor", &Complete::cursor, usize))
KOV_RECORD(Highlight, "Highlight", strict, field("input", &Highlight::input))
KOV_RECORD(ListJobs, "ListJobs", strict, field("limit", &ListJobs::limit, usize))
KOV_RECORD(ListCrons, "ListCrons", strict, field("limit", &ListCrons::limit, usize))
KOV_RECORD(ListScopes, "ListScopes", strict, field("limit", &ListScopes::limit, usize))
KOV_RECORD(ScriptInfo, "ScriptInfo", strict, field("id", &ScriptInfo::id))
KOV_RECORD(ShowLog, "ShowLog", strict, field("id", &ShowLog::id),
           field("limit", &ShowLog::limit, usize), field("tail_bytes", &ShowLog::tail_bytes, usize))
KOV_RECORD(JobOutput, "JobOutput", strict, field("id", &JobOutput::id),
           field("stdout_bytes", &JobOutput::stdout_bytes, usize),
           field("stderr_bytes", &JobOutput::stderr_bytes, usize))
KOV_RECORD(KillJob, "KillJob", strict, field("id", &KillJob::id))
KOV_RECORD(CancelExecution, "CancelExecution", strict, field("id", &CancelExecution::id))
KOV_RECORD(RemoveCron, "RemoveCron", strict, field("id", &RemoveCron::id))
KOV_RECORD(ShowEnv, "ShowEnv", strict, field("tail_bytes", &ShowEnv::tail_bytes, usize))
KOV_RECORD(ShowConfig, "ShowConfig", strict, field("tail_bytes", &ShowConfig::tail_bytes, usize))
KOV_RECORD(Ping, "Ping", strict)
KOV_RECORD(Restart, "Restart", strict)
KOV_RECORD(Shutdown, "Shutdown", strict)
}  // namespace request

// The entries stand in the same order as the alternatives of `RequestPayload`, from `Eval` to
// `Shutdown`; keep the two lists in step. The variant name is the outer key around the body, so a
// request to kill job J1 reads `{"KillJob":{"id":"J1"}}`. Requests without members, such as
// `Ping`, are struct variants too.
KOV_EXTERNAL_UNION(
    RequestPayload, "RequestPayload", struct_variant("Eval"), struct_variant("RunScript"),
    struct_variant("Handshake"), struct_variant("CreateSession"), struct_variant("ListSessions"),
    struct_variant("ListArchivedSessions"), struct_variant("ListAllSessions"),
    struct_variant("ArchiveSession"), struct_variant("RestoreSession"),
    struct_variant("AttachSession"), struct_variant("SessionInfo"), struct_variant("Subscribe"),
    struct_variant("Unsubscribe"), struct_variant("FgAttach"), struct_variant("FgWatch"),
    struct_variant("FgClaimControl"), struct_variant("FgReleaseControl"),
    struct_variant("FgDetach"), struct_variant("FgInput"), struct_variant("FgResize"),
    struct_variant("Complete"), struct_variant("Highlight"), struct_variant("ListJobs"),
    struct_variant("ListCrons"), struct_variant("ListScopes"), struct_variant("ScriptInfo"),
    struct_variant("ShowLog"), struct_variant("JobOutput"), struct_variant("KillJob"),
    struct_variant("CancelExecution"), struct_variant("RemoveCron"), struct_variant("ShowEnv"),
    struct_variant("ShowConfig"), struct_variant("Ping"), struct_variant("Restart"),
    struct_variant("Shutdown"))

}  // namespace kov::protocol
