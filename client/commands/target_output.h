#pragma once
// What the target commands print: the records of `target resolve` and `target list`, as text
// lines for people and as pretty JSON with a schema_version for programs.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "client/commands/json_output.h"
#include "client/commands/target_listing.h"
#include "client/config/transport_resolution.h"

namespace kov::client {

struct TargetResolveRecord {
  uint32_t schema_version = 1;
  std::string profile_name;
  std::string transport;  // "unix" or "ssh"
  std::optional<std::filesystem::path> socket_path;
  std::optional<std::string> destination;
  std::optional<std::string> gateway_command;
  std::optional<std::string> start_command;
};

struct TargetListEntry {
  std::string name;
  std::string transport;  // the kind's label
  std::string detail;
  std::string source;  // the source's label
  bool usable = false;
};

struct TargetListRecord {
  uint32_t schema_version = 1;
  std::filesystem::path source_path;
  bool auto_detect_ssh = true;
  std::string default_profile;
  std::vector<TargetListEntry> profiles;
};

TargetResolveRecord target_resolve_record(const ResolvedTransport& transport);
TargetListRecord target_list_record(const TargetListing& listing);

// "{profile} unix {socket}" or "{profile} ssh {destination} via {gateway}", with a line feed.
std::string target_resolve_text(const TargetResolveRecord& record);
// One line per row: the default mark, the name padded to 24 characters, the kind padded to 5,
// the detail and the source in parentheses.
std::string target_list_text(const TargetListRecord& record);

// The records as pretty JSON objects, without the final line feed. A path that is not UTF-8
// throws after its key was written.
void write_target_resolve_json(PrettyJsonWriter& w, const TargetResolveRecord& record);
void write_target_list_record_json(PrettyJsonWriter& w, const TargetListRecord& record);
// The `profiles` member with its array of rows.
void write_target_list_json(PrettyJsonWriter& w, const std::vector<TargetListEntry>& profiles);

}  // namespace kov::client
