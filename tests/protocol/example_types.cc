/*
 * Describes the example types to the codec, one macro call per type, so that the generic JSON and
 * debug-text code can handle them. Records pair member names with member pointers, and unions list
 * variant names with their shape. Debug text follows the order in which fields are listed, so
 * reordering them changes strings the tests expect. The request, event and ok unions sit on top,
 * as the payloads that the message envelope carries.
 */
#include "tests/protocol/example_types.h"

namespace kov::protocol::example {

// Where two strings are given, the second is the one debug text prints: OpenHint::Fg shows as Fg,
// not fg.
KOV_ENUM(OpenHint, "OpenHint", {"stream", "Stream"}, {"fg", "Fg"})

KOV_RECORD(PageInfo, "PageInfo", lenient, field("total", &PageInfo::total),
           field("offset", &PageInfo::offset), field("limit", &PageInfo::limit),
           field("has_more", &PageInfo::has_more))

KOV_RECORD(StreamText, "StreamText", lenient, field("text", &StreamText::text),
           field("truncated", &StreamText::truncated).defaulted(),
           field("base64", &StreamText::base64).skip_if_none())

KOV_RECORD(Item, "Item", lenient, field("index", &Item::index, usize),
           field("source", &Item::source), field("exit_code", &Item::exit_code),
           field("failed_item_index", &Item::failed_item_index, usize), field("data", &Item::data),
           field("tags", &Item::tags), field("env", &Item::env))

KOV_RECORD(File, "File", lenient, field("path", &File::path))
KOV_INTERNAL_UNION(ScriptSource, "ScriptSource", "kind", integer_tags,
                   unit_variant("inline", "Inline"), struct_variant("file", "File"))

KOV_ENUM(CancelReason, "CancelReason", {"User"}, {"Timeout"})
KOV_RECORD(Exited, "Exited", lenient, field("code", &Exited::code))
KOV_EXTERNAL_UNION(JobStatus, "JobStatus", unit_variant("Running"), newtype_variant("Cancelled"),
                   struct_variant("Exited"))

namespace req {
// With no fields, Ping is still encoded as an empty object, {"Ping":{}}, but its debug text is the
// bare name without braces.
KOV_RECORD(Ping, "Ping", strict)
KOV_RECORD(Handshake, "Handshake", strict, field("session_id", &Handshake::session_id),
           field("cwd", &Handshake::cwd), field("env", &Handshake::env),
           field("refresh", &Handshake::refresh).defaulted())
KOV_RECORD(SessionInfo, "SessionInfo", strict, field("selector", &SessionInfo::selector))
KOV_RECORD(ListJobs, "ListJobs", strict, field("limit", &ListJobs::limit))
KOV_RECORD(FgInput, "FgInput", strict, field("data", &FgInput::data))
}  // namespace req

KOV_EXTERNAL_UNION(RequestPayload, "RequestPayload", struct_variant("Handshake"),
                   struct_variant("SessionInfo"), struct_variant("ListJobs"),
                   struct_variant("FgInput"), struct_variant("Ping"))

namespace ev {
KOV_RECORD(ShuttingDown, "ShuttingDown", lenient, field("reason", &ShuttingDown::reason))
KOV_RECORD(ScriptFinished, "ScriptFinished", lenient,
           field("script_id", &ScriptFinished::script_id), field("source", &ScriptFinished::source))
}  // namespace ev

KOV_EXTERNAL_UNION(EventPayload, "EventPayload", struct_variant("ShuttingDown"),
                   struct_variant("ScriptFinished"))

namespace ok {
// Being lenient, Ack accepts members it does not declare and drops them; the nesting test relies
// on this to place deep arrays under "x".
KOV_RECORD(Ack, "Ack", lenient)
KOV_RECORD(Pong, "Pong", lenient, field("version", &Pong::version),
           field("instance_id", &Pong::instance_id).defaulted(),
           field("generation_id", &Pong::generation_id).defaulted(),
           field("ready", &Pong::ready).defaulted(),
           field("protocol_version", &Pong::protocol_version),
           field("capabilities", &Pong::capabilities))
KOV_RECORD(Output, "Output", lenient, field("id", &Output::id), field("data", &Output::data),
           field("base64", &Output::base64).skip_if_none())
}  // namespace ok

// A newtype variant wraps a whole value, so a vector of PageInfo prints as PageList([...]), while
// a struct variant such as Ack prints just its own record.
KOV_EXTERNAL_UNION(OkPayload, "OkPayload", struct_variant("Ack"), newtype_variant("PageInfo"),
                   newtype_variant("PageList"), struct_variant("Pong"), struct_variant("Output"))

}  // namespace kov::protocol::example
