/*
 * Checks how resolved and listed transport profiles are printed, as one-line text and as indented
 * JSON. Each test builds the input struct by hand, turns it into a record, and compares the
 * rendering of that record with an exact string, so spacing, key order and the missing final
 * newline in the JSON are all pinned.
 */
#include "client/commands/target_output.h"

#include <gtest/gtest.h>

namespace kov::client {
namespace {

TEST(TargetResolveOutput, UnixAndSsh) {
  // The byte 0xff cannot occur in UTF-8, so the record must carry U+FFFD (ef bf bd) in its place
  // for the text to stay valid.
  const TargetResolveRecord unix_record = target_resolve_record(
      ResolvedTransport{ResolvedTransport::Unix{"env:KOV_SOCKET", "/s/k\xff.sock"}});
  EXPECT_EQ(target_resolve_text(unix_record), "env:KOV_SOCKET unix /s/k\xef\xbf\xbd.sock\n");

  const TargetResolveRecord ssh_record = target_resolve_record(ResolvedTransport{
      ResolvedTransport::Ssh{"gpu1", SshProfile{"me@gpu1", "gw \"q\"", "kovd start"}}});
  // The text line leaves out the start command and prints the gateway's quotes raw; the JSON below
  // carries both commands and escapes the quotes.
  EXPECT_EQ(target_resolve_text(ssh_record), "gpu1 ssh me@gpu1 via gw \"q\"\n");
  std::string json;
  PrettyJsonWriter w(json);
  write_target_resolve_json(w, ssh_record);
  EXPECT_EQ(json,
            "{\n"
            "  \"schema_version\": 1,\n"
            "  \"profile_name\": \"gpu1\",\n"
            "  \"transport\": \"ssh\",\n"
            "  \"destination\": \"me@gpu1\",\n"
            "  \"gateway_command\": \"gw \\\"q\\\"\",\n"
            "  \"start_command\": \"kovd start\"\n"
            "}");
}

TEST(TargetListOutput, PadsByCharactersAndMarksTheDefault) {
  TargetListing listing;
  listing.source_path = "/c/client.toml";
  listing.default_profile = "gpu9";
  // The name column is 24 characters wide plus a blank. The accented name is 2 characters but 3
  // bytes and gets 23 blanks, where counting bytes would give 22. The last name is wider than the
  // column and is printed whole. Kinds are padded to 5, which "missing" overruns.
  listing.entries = {
      {"gpu9", "profile is referenced by default_profile but not defined",
       ProfileKind{ProfileKind::Missing}, ProfileSource::Missing},
      {"local", "socket: /r/kov-shell/kovd.sock", ProfileKind{ProfileKind::Unix},
       ProfileSource::Local},
      {"n\xc3\xa9", "unrecognized transport kind", ProfileKind{ProfileKind::Other, "t"},
       ProfileSource::Configured},
      {"a-profile-name-of-30-characters", "x | kovd gateway --stdio", ProfileKind{ProfileKind::Ssh},
       ProfileSource::AutoDetected},
  };
  const TargetListRecord record = target_list_record(listing);
  EXPECT_EQ(target_list_text(record),
            "* gpu9                     missing profile is referenced by default_profile but not "
            "defined (missing)\n"
            "  local                    unix  socket: /r/kov-shell/kovd.sock (local)\n"
            "  n\xc3\xa9                       t     unrecognized transport kind (configured)\n"
            "  a-profile-name-of-30-characters ssh   x | kovd gateway --stdio "
            "(auto_detected_ssh)\n");
  // Keeps one unusable entry, the undefined default, and one usable entry, so both values of
  // "usable" appear.
  listing.entries.resize(2);
  std::string json;
  PrettyJsonWriter w(json);
  write_target_list_record_json(w, target_list_record(listing));
  EXPECT_EQ(json,
            "{\n"
            "  \"schema_version\": 1,\n"
            "  \"source_path\": \"/c/client.toml\",\n"
            "  \"auto_detect_ssh\": true,\n"
            "  \"default_profile\": \"gpu9\",\n"
            "  \"profiles\": [\n"
            "    {\n"
            "      \"name\": \"gpu9\",\n"
            "      \"transport\": \"missing\",\n"
            "      \"detail\": \"profile is referenced by default_profile but not defined\",\n"
            "      \"source\": \"missing\",\n"
            "      \"usable\": false\n"
            "    },\n"
            "    {\n"
            "      \"name\": \"local\",\n"
            "      \"transport\": \"unix\",\n"
            "      \"detail\": \"socket: /r/kov-shell/kovd.sock\",\n"
            "      \"source\": \"local\",\n"
            "      \"usable\": true\n"
            "    }\n"
            "  ]\n"
            "}");
}

}  // namespace
}  // namespace kov::client
