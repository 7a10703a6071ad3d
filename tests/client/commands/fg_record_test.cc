/*
 * Checks how a watched foreground job is reported as JSON, one line per record, and which events
 * belong to the attachment being watched. Records built by hand go through foreground_record_json
 * to pin the exact text, then through write_foreground_record to pin the newline and the error
 * raised when the stream cannot take the line. The last test feeds is_watched_attachment pairs of
 * attachment and event ids and needs no stream.
 */
#include "client/commands/fg_record.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "client/commands/fg_watch.h"
#include "common/error.h"

namespace kov::client {
namespace {

using Record = ForegroundWatchRecord;

// The length comes from the view, so bytes such as 0xff pass through unchanged and no terminator
// is added.
std::vector<std::uint8_t> bytes(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

TEST(ForegroundRecordJson, MembersInTheirFixedOrder) {
  const auto hi = bytes("hi");
  // Six bytes, two full base64 groups: 1b 5b 33 gives "G1sz" and 31 6d ff gives "MW3/", without
  // padding. The two bytes of "hi" need one "=".
  const auto raw = bytes("\x1b[31m\xff");
  struct Case {
    Record record;
    std::string json;
  };
  const Case cases[] = {
      {{"J7", 3, Record::Snapshot{protocol::ForegroundRole::Observer, true, false, hi}},
       R"({"type":"snapshot","schema_version":1,"job_id":"J7","attachment_id":3,"role":"observer",)"
       R"("control_available":true,"snapshot_truncated":false,"data_base64":"aGk="})"},
      {{"J7", 3, Record::Snapshot{protocol::ForegroundRole::Controller, false, true, {}}},
       R"({"type":"snapshot","schema_version":1,"job_id":"J7","attachment_id":3,)"
       R"("role":"controller","control_available":false,"snapshot_truncated":true,)"
       R"("data_base64":""})"},
      {{"J7", 18446744073709551615u, Record::Output{raw}},
       R"({"type":"output","schema_version":1,"job_id":"J7","attachment_id":18446744073709551615,)"
       R"("data_base64":"G1szMW3/"})"},
      {{"J7", 0, Record::ControlChanged{false}},
       R"({"type":"control_changed","schema_version":1,"job_id":"J7","attachment_id":0,)"
       R"("control_available":false})"},
      {{"J\"7", 1, Record::Exited{"said \"bye\"\n\x01/\xc3\xa9\t\\"}},
       R"({"type":"exited","schema_version":1,"job_id":"J\"7","attachment_id":1,)"
       R"("reason":"said \"bye\"\n\u0001/)"
       "\xc3\xa9"
       R"(\t\\"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(foreground_record_json(c.record), c.json);
}

TEST(WriteForegroundRecord, WritesOneLine) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  write_foreground_record(out, Record{"J1", 2, Record::ControlChanged{true}});
  std::rewind(out);
  char line[256] = {};
  // Reading up to 255 bytes lets extra output after the newline show up in the comparison.
  const size_t n = std::fread(line, 1, sizeof line - 1, out);
  std::fclose(out);
  EXPECT_EQ(std::string(line, n),
            "{\"type\":\"control_changed\",\"schema_version\":1,\"job_id\":\"J1\","
            "\"attachment_id\":2,\"control_available\":true}\n");
}

TEST(WriteForegroundRecord, WriteFailureNamesTheStep) {
  // This device opens normally and refuses writes with ENOSPC, error 28.
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  try {
    write_foreground_record(full, Record{"J1", 2, Record::Exited{"done"}});
    ADD_FAILURE() << "no error";
  } catch (const common::Error& e) {
    // The line fits the stream's buffer, so the device refuses it on the flush.
    EXPECT_EQ(e.messages(), (std::vector<std::string>{"flush foreground JSONL record",
                                                      "No space left on device (os error 28)"}));
  }
  std::fclose(full);
}

// The attachment ids must be equal in every case. The job id must match too, except that an empty
// event id is accepted for attachment 0: ("", 0) matches J3 with attachment 0, while ("", 7) does
// not match J3 with attachment 7.
TEST(IsWatchedAttachment, SameAttachmentAndJobOrAnonymousAttachmentZero) {
  protocol::ForegroundAttachmentInfo watched;
  watched.id = "J3";
  watched.attachment_id = 7;
  protocol::ForegroundAttachmentInfo zero;
  zero.id = "J3";
  zero.attachment_id = 0;
  struct Case {
    const protocol::ForegroundAttachmentInfo& attachment;
    std::string event_id;
    std::uint64_t event_attachment_id;
    bool watched;
  };
  const Case cases[] = {
      {watched, "J3", 7, true}, {watched, "J3", 8, false}, {watched, "J4", 7, false},
      {watched, "", 7, false},  {zero, "J3", 0, true},     {zero, "", 0, true},
      {zero, "J4", 0, false},   {zero, "", 7, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_watched_attachment(c.attachment, c.event_id, c.event_attachment_id), c.watched)
        << c.attachment.attachment_id << " " << c.event_id << " " << c.event_attachment_id;
  }
}

}  // namespace
}  // namespace kov::client
