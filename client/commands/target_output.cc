/*
 * Converts a resolved transport or a profile listing into a flat record, then renders that record
 * as text or JSON. Both renderings read only the record, so a new output field has to be filled in
 * there first. The JSON functions append to the caller's writer and print nothing themselves.
 */
#include "client/commands/target_output.h"

#include <fmt/format.h>

#include "client/config/path_display.h"
#include "common/white_space.h"

namespace kov::client {
namespace {

// `text` padded with spaces to `width` characters; a longer text is kept whole.
std::string pad_right(std::string_view text, size_t width) {
  size_t chars = 0;
  // Counts code points rather than bytes, so a two-byte character such as `é` takes one column of
  // the padding.
  common::for_each_code_point(text, [&](char32_t, size_t, size_t) { ++chars; });
  std::string out(text);
  // The comparison also protects the unsigned subtraction, which would wrap for a longer text.
  // `local` at width 24 gets 19 spaces.
  if (chars < width) out.append(width - chars, ' ');
  return out;
}

}  // namespace

TargetResolveRecord target_resolve_record(const ResolvedTransport& transport) {
  TargetResolveRecord record;
  record.profile_name = transport.profile_name();
  if (const auto* unix_transport = std::get_if<ResolvedTransport::Unix>(&transport.value)) {
    record.transport = "unix";
    record.socket_path = unix_transport->socket_path;
  } else {
    // Whatever is not Unix must be Ssh: std::get throws std::bad_variant_access for another
    // alternative.
    const auto& ssh = std::get<ResolvedTransport::Ssh>(transport.value);
    record.transport = "ssh";
    record.destination = ssh.profile.destination;
    record.gateway_command = ssh.profile.gateway_command;
    record.start_command = ssh.profile.start_command;
  }
  return record;
}

TargetListRecord target_list_record(const TargetListing& listing) {
  TargetListRecord record;
  record.source_path = listing.source_path;
  record.auto_detect_ssh = listing.auto_detect_ssh;
  record.default_profile = listing.default_profile;
  for (const ProfileEntry& entry : listing.entries) {
    // The labels are copied into strings, so the record does not depend on the listing after this
    // call.
    record.profiles.push_back(
        TargetListEntry{entry.name, std::string(entry.kind.label()), entry.detail,
                        std::string(profile_source_label(entry.source)), entry.usable()});
  }
  return record;
}

std::string target_resolve_text(const TargetResolveRecord& record) {
  // The form is chosen by whether socket_path is set, not by the `transport` text. A record built
  // elsewhere must therefore leave socket_path empty for ssh.
  if (record.socket_path) {
    return fmt::format("{} unix {}\n", record.profile_name, display_path(*record.socket_path));
  }
  // Profile `dev` with destination `box` and gateway command `gw` gives `dev ssh box via gw`. An
  // absent value prints as empty text, and start_command appears only in the JSON.
  return fmt::format("{} ssh {} via {}\n", record.profile_name, record.destination.value_or(""),
                     record.gateway_command.value_or(""));
}

std::string target_list_text(const TargetListRecord& record) {
  std::string out;
  for (const TargetListEntry& entry : record.profiles) {
    // Padding and separator add up: `unix` is padded to 5 and followed by a space, so two spaces
    // come before the detail. A name longer than 24 characters pushes the rest of its own row to
    // the right. No rows give an empty string.
    out += fmt::format("{} {} {} {} ({})\n", entry.name == record.default_profile ? "*" : " ",
                       pad_right(entry.name, 24), pad_right(entry.transport, 5), entry.detail,
                       entry.source);
  }
  return out;
}

void write_target_resolve_json(PrettyJsonWriter& w, const TargetResolveRecord& record) {
  w.begin_object();
  write_json_schema_version(w, record.schema_version);
  write_json_string_field(w, "profile_name", record.profile_name);
  write_json_string_field(w, "transport", record.transport);
  // Optional values that are absent leave out their key instead of writing a null, so a unix
  // record has no ssh keys and an ssh record no socket_path.
  if (record.socket_path) write_json_path_field(w, "socket_path", *record.socket_path);
  if (record.destination) write_json_string_field(w, "destination", *record.destination);
  if (record.gateway_command) {
    write_json_string_field(w, "gateway_command", *record.gateway_command);
  }
  if (record.start_command) write_json_string_field(w, "start_command", *record.start_command);
  write_json_object_end(w);
}

void write_target_list_json(PrettyJsonWriter& w, const std::vector<TargetListEntry>& profiles) {
  // Writes a key first, so the caller must have an object open and must close it afterwards.
  w.member_key("profiles");
  w.begin_array();
  for (const TargetListEntry& entry : profiles) {
    w.begin_object();
    write_json_string_field(w, "name", entry.name);
    write_json_string_field(w, "transport", entry.transport);
    write_json_string_field(w, "detail", entry.detail);
    write_json_string_field(w, "source", entry.source);
    write_json_bool_field(w, "usable", entry.usable);
    write_json_object_end(w);
  }
  w.end_array();
}

void write_target_list_record_json(PrettyJsonWriter& w, const TargetListRecord& record) {
  w.begin_object();
  write_json_schema_version(w, record.schema_version);
  write_json_path_field(w, "source_path", record.source_path);
  write_json_bool_field(w, "auto_detect_ssh", record.auto_detect_ssh);
  write_json_string_field(w, "default_profile", record.default_profile);
  // Adds its member to the object opened above, which is why it comes before the closing call.
  write_target_list_json(w, record.profiles);
  write_json_object_end(w);
}

}  // namespace kov::client
