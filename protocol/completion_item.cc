/*
 * Codec tables for completion candidates, whose JSON form is derived from them.
 */
#include "protocol/completion_item.h"

namespace kov::protocol {

// One string per enumerator, in declaration order; keep both lists in step.
KOV_ENUM(CompletionKind, "CompletionKind", {"Command"}, {"Param"}, {"Id"}, {"Path"}, {"Operator"})

KOV_RECORD(CompletionItem, "CompletionItem", lenient, field("label", &CompletionItem::label),
           field("insert_text", &CompletionItem::insert_text), field("kind", &CompletionItem::kind),
           field("detail", &CompletionItem::detail))

}  // namespace kov::protocol
