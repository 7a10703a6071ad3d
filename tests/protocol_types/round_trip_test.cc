// Every variant of every union (and every value of every value enum) encodes, decodes back to
// an equal value, and encodes again to the same bytes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/message.h"
#include "protocol/wire_name.h"
#include "tests/protocol_types/samples.h"

namespace kov::protocol::testing {
namespace {

// Checks both equality and text, because either alone can miss an error: a member ignored by the
// comparison still shows in the second encoding. T must be default-constructible, as `back` is
// created before the decode.
template <class T>
void expect_round_trip(const T& value) {
  std::string text = codec::to_json(value);
  T back;
  try {
    back = codec::from_json<T>(text);
  } catch (const common::Error& e) {
    // FAIL returns from this helper only, so a caller's loop goes on with its next sample.
    FAIL() << text << "\n  does not decode: " << e.message();
  }
  EXPECT_TRUE(back == value) << text << "\n  decodes to " << codec::debug_text(back);
  EXPECT_EQ(codec::to_json(back), text);
}

// The samples hold one value per variant, in wire order.
template <class U>
void expect_every_variant(const std::vector<U>& samples) {
  const codec::TypeDesc& desc = codec::desc_of<U>();
  // The assertion also guards the loop, which indexes `desc.variants` by sample position.
  ASSERT_EQ(samples.size(), desc.variants.size()) << desc.name;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    SCOPED_TRACE(std::string(desc.name) + "::" + std::string(desc.variants[i].wire_name));
    // Catches samples in the wrong order, which would round-trip without complaint.
    EXPECT_EQ(samples[i].index(), i);
    expect_round_trip(samples[i]);
  }
}

TEST(RoundTrip, EveryRequestVariant) {
  auto samples = request_samples();
  // The literal makes adding or dropping a variant a deliberate edit here, even when samples and
  // descriptor agree.
  EXPECT_EQ(samples.size(), 36u);
  expect_every_variant(samples);
}

TEST(RoundTrip, EveryEventVariant) {
  auto samples = event_samples();
  EXPECT_EQ(samples.size(), 15u);
  expect_every_variant(samples);
}

TEST(RoundTrip, EveryOkVariant) {
  auto samples = ok_samples();
  EXPECT_EQ(samples.size(), 27u);
  expect_every_variant(samples);
}

TEST(RoundTrip, EveryResponseVariant) {
  // Only the round trip is checked, since these samples repeat the Ok side once per OkPayload
  // variant and so do not match the response variants one to one.
  for (const ResponsePayload& payload : response_samples()) expect_round_trip(payload);
}

TEST(RoundTrip, EveryRecordUnionVariant) {
  expect_every_variant(job_status_samples());
  expect_every_variant(script_item_result_samples());
  expect_every_variant(script_source_samples());
}

TEST(RoundTrip, EveryMessage) {
  for (const Message& message : message_samples()) {
    std::string text = serialize_message(message);
    SCOPED_TRACE(text);
    // Nothing catches a throw here, so a message that fails to decode ends the test instead of
    // moving on to the next one.
    Message back = deserialize_message(text);
    EXPECT_TRUE(back == message) << debug_message(back);
    EXPECT_EQ(serialize_message(back), text);
  }
}

// The value enums: every value by its wire name, and back.
template <class E>
void expect_every_enum_value(std::size_t count) {
  const codec::TypeDesc& desc = codec::desc_of<E>();
  ASSERT_EQ(desc.variants.size(), count) << desc.name;
  for (std::size_t i = 0; i < count; ++i) {
    // Relies on the enumerators being numbered from 0 in the order of the descriptor's variants.
    E value = static_cast<E>(i);
    EXPECT_EQ(codec::to_json(value), "\"" + std::string(wire_name(value)) + "\"");
    expect_round_trip(value);
  }
}

TEST(RoundTrip, EveryValueEnum) {
  expect_every_enum_value<EvalMode>(2);
  expect_every_enum_value<OutputStream>(2);
  expect_every_enum_value<ScriptFinishStatus>(2);
  expect_every_enum_value<CancelReason>(3);
  expect_every_enum_value<OpenHint>(2);
  expect_every_enum_value<CronStatus>(5);
  expect_every_enum_value<ScriptStatus>(3);
  expect_every_enum_value<ScopeState>(3);
  expect_every_enum_value<OutputEncoding>(2);
  expect_every_enum_value<ForegroundRole>(2);
  expect_every_enum_value<CompletionKind>(5);
  expect_every_enum_value<HighlightKind>(9);
}

// The wire name may differ from the declared one, as `needs_refresh` does from `NeedsRefresh`, or
// match it, as `Cron` does.
TEST(WireName, NamesOfValueEnums) {
  EXPECT_EQ(wire_name(ScopeState::NeedsRefresh), "needs_refresh");
  EXPECT_EQ(declared_name(ScopeState::NeedsRefresh), "NeedsRefresh");
  EXPECT_EQ(wire_name(ForegroundRole::Observer), "observer");
  EXPECT_EQ(wire_name(OpenHint::Fg), "fg");
  EXPECT_EQ(declared_name(ScriptFinishStatus::Done), "Done");
  EXPECT_EQ(wire_name(EvalMode::Cron), "Cron");
}

}  // namespace
}  // namespace kov::protocol::testing
