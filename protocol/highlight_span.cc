/*
 * Gives highlight kinds and spans their wire form; kind names match the enumerators by position,
 * so both lists must change together.
 */
#include "protocol/highlight_span.h"

namespace kov::protocol {

KOV_ENUM(HighlightKind, "HighlightKind", {"CommandPrefix"}, {"CommandName"}, {"ModeParam"},
         {"Operator"}, {"IdRef"}, {"Word"}, {"String"}, {"Number"}, {"Error"})

KOV_RECORD(HighlightSpan, "HighlightSpan", lenient, field("start", &HighlightSpan::start, usize),
           field("end", &HighlightSpan::end, usize), field("kind", &HighlightSpan::kind))

}  // namespace kov::protocol
