/*
 * Binds `StreamText` and `OutputEncoding` to their wire names; `encoding` is marked `defaulted()`,
 * and its initializer in the struct is `Utf8`.
 */
#include "protocol/stream_text.h"

namespace kov::protocol {

KOV_ENUM(OutputEncoding, "OutputEncoding", {"utf8", "Utf8"}, {"base64", "Base64"})

KOV_RECORD(StreamText, "StreamText", lenient, field("data", &StreamText::data),
           field("truncated", &StreamText::truncated),
           field("encoding", &StreamText::encoding).defaulted(),
           field("base64", &StreamText::base64).skip_if_none())

}  // namespace kov::protocol
