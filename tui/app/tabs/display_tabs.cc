/*
 * Changes the tab list and the active index, then derives the output subscriptions from what the
 * tabs follow. Opening a stream tab, closing a tab and clearing them all end in
 * sync_output_subscriptions, which compares the followed jobs with the subscribed outputs and the
 * pending requests and sends only the difference. Arriving output goes through append_output_chunk
 * to the following tabs. Code that replaces or drops content measures it first, so that large
 * blocks can be handed back to the system afterwards.
 */
#include "tui/app/tabs/display_tabs.h"

#include <malloc.h>

#include <algorithm>

#include "client/live/job_label.h"
#include "common/logging.h"
#include "common/white_space.h"
#include "tui/app/cards/tracked_request.h"

namespace kov::tui {

namespace {

const display_target::Stream* stream_target(const DisplayTab& tab) {
  return std::get_if<display_target::Stream>(&tab.target);
}

// Matches on the job alone, so the stdout and stderr tabs of one job both count.
bool follows(const DisplayTab& tab, std::string_view job_id) {
  const auto* stream = stream_target(tab);
  return tab.follow && stream && stream->job_id == job_id;
}

std::string output_channel_name(const client::SubscriptionChannel& channel) {
  return client::subscription_channel_name({channel}).front();
}

// Freed tab contents are handed back to the system once they were this large: the allocator
// keeps freed memory for itself otherwise.
constexpr size_t kGiveBackAt = 1024 * 1024;

// Trimming walks the heap, so small contents skip it. The caller must have released the memory
// already, and must have measured it before doing so.
void give_back_memory(size_t freed) {
  if (freed >= kGiveBackAt) ::malloc_trim(0);
}

}  // namespace

std::optional<std::pair<protocol::OutputStream, bool>> classify_display_command(
    const PendingRequest& pending) {
  std::string_view text = common::trim_white_space(pending.input);
  if (text.empty() || text.front() != ':') return std::nullopt;
  std::vector<std::string_view> words = common::split_white_space(text.substr(1));
  if (words.empty()) return std::nullopt;
  // Only the first word decides: ":tail J3" gives stdout with following, while ":tails" gives
  // none.
  std::string_view word = words.front();
  if (word == "out") return std::pair{protocol::OutputStream::Stdout, false};
  if (word == "err") return std::pair{protocol::OutputStream::Stderr, false};
  if (word == "tail") return std::pair{protocol::OutputStream::Stdout, true};
  return std::nullopt;
}

void open_display_tab(App& app, std::string_view job_id, protocol::OutputStream stream,
                      std::string_view data, bool truncated, bool follow) {
  // Declared outside the branch because content may view it until the tab has copied or taken the
  // text below.
  std::string marked;
  std::string_view content = data;
  if (truncated) {
    marked = std::string(data) + "\n--- (truncated) ---";
    content = marked;
  }
  display_target::Stream target{std::string(job_id), stream};
  // The follow flag is not part of the target, so ":out" after ":tail" on the same job reuses the
  // tab and switches following off rather than opening a second one.
  auto it = std::find_if(app.tabs.list.begin(), app.tabs.list.end(), [&](const auto& tab) {
    const auto* existing = stream_target(tab);
    return existing && *existing == target;
  });
  if (it != app.tabs.list.end()) {
    // Read before set_tab_content replaces the old text, since the size is gone afterwards.
    const size_t freed = it->content.memory_bytes();
    it->follow = follow;
    set_tab_content(*it, content);
    give_back_memory(freed);
    app.tabs.active = static_cast<size_t>(it - app.tabs.list.begin());
  } else {
    app.tabs.list.push_back(DisplayTab{TabContent(content), std::move(target), follow});
    app.tabs.active = app.tabs.list.size() - 1;
  }
  // Needed on both paths: a refreshed tab may have gained or lost its follow flag just as a new
  // one brings its own.
  sync_output_subscriptions(app);
}

void open_display_tab_for(App& app, DisplayTarget target, std::string_view content) {
  auto it = std::find_if(app.tabs.list.begin(), app.tabs.list.end(),
                         [&](const DisplayTab& tab) { return tab.target == target; });
  if (it != app.tabs.list.end()) {
    const size_t freed = it->content.memory_bytes();
    set_tab_content(*it, content);
    give_back_memory(freed);
    app.tabs.active = static_cast<size_t>(it - app.tabs.list.begin());
    return;
  }
  // The new tab does not follow, so it adds no job to the wanted subscriptions.
  app.tabs.list.push_back(DisplayTab{TabContent(content), std::move(target), false});
  app.tabs.active = app.tabs.list.size() - 1;
}

void close_display_tab(App& app, size_t index) {
  if (index >= app.tabs.list.size()) return;
  const size_t freed = app.tabs.list[index].content.memory_bytes();
  app.tabs.list.erase(app.tabs.list.begin() + static_cast<std::ptrdiff_t>(index));
  give_back_memory(freed);
  size_t left = app.tabs.list.size();
  // Closing index 0 of three tabs leaves two and activates index 0, the former second tab; closing
  // index 2 gives min(2, 1) = 1, the new last one. The previously active tab plays no part. With
  // no tab left the index must be empty, as left - 1 would wrap around.
  app.tabs.active = left == 0 ? std::nullopt : std::optional<size_t>(std::min(index, left - 1));
  sync_output_subscriptions(app);
}

void clear_display_tabs(App& app) {
  size_t freed = 0;
  for (const DisplayTab& tab : app.tabs.list) freed += tab.content.memory_bytes();
  app.tabs.list.clear();
  // clear() keeps the vector's capacity, so the list's own storage is released here before the
  // trim.
  app.tabs.list.shrink_to_fit();
  give_back_memory(freed);
  app.tabs.active.reset();
  // With the list empty nothing is wanted, so every subscribed output not already being
  // unsubscribed gets a request.
  sync_output_subscriptions(app);
  app.targets.dialog.reset();
  app.targets.error.reset();
}

void append_output_chunk(std::vector<DisplayTab>& tabs, std::string_view job_id,
                         protocol::OutputStream stream, std::string_view bytes) {
  if (bytes.empty()) return;
  for (DisplayTab& tab : tabs) {
    const auto* target = stream_target(tab);
    // A subscription covers a whole job, so the stream is sorted out here. Tabs opened without
    // following keep the snapshot they were given.
    if (tab.follow && target && target->job_id == job_id && target->stream == stream) {
      tab.content.append(bytes);
    }
  }
}

std::vector<std::string> output_target_difference(const std::set<std::string>& from,
                                                  const std::set<std::string>& minus,
                                                  const std::set<std::string>& pending) {
  std::vector<std::string> out;
  for (const std::string& target : from) {
    if (!minus.contains(target) && !pending.contains(target)) out.push_back(target);
  }
  return out;
}

// Changes only the flags; the subscriptions stay as they are until the next sync.
bool stop_following(App& app, std::string_view job_id) {
  bool changed = false;
  for (DisplayTab& tab : app.tabs.list) {
    if (follows(tab, job_id)) {
      tab.follow = false;
      changed = true;
    }
  }
  return changed;
}

// Safe to call repeatedly: targets already subscribed or with a request under way are left out.
void sync_output_subscriptions(App& app) {
  // A set of job ids, so two tabs following both streams of one job need a single subscription.
  std::set<std::string> wanted;
  for (const DisplayTab& tab : app.tabs.list) {
    if (const auto* target = stream_target(tab); target && tab.follow)
      wanted.insert(target->job_id);
  }
  std::set<std::string> subscribed(app.link.subscribed_outputs.begin(),
                                   app.link.subscribed_outputs.end());
  std::set<std::string> pending_subscribe;
  std::set<std::string> pending_unsubscribe;
  // The two request kinds are kept apart because each one holds back only its own direction.
  for (const auto& [id, pending] : app.link.pending_requests) {
    if (const auto* sub = std::get_if<pending_kind::OutputSubscribe>(&pending.kind)) {
      pending_subscribe.insert(sub->target);
    } else if (const auto* unsub = std::get_if<pending_kind::OutputUnsubscribe>(&pending.kind)) {
      pending_unsubscribe.insert(unsub->target);
    }
  }
  // With J1 and J2 wanted and J2 and J3 subscribed, J1 is subscribed and J3 unsubscribed. If a
  // subscribe request for J1 is still pending, only J3 is acted on.
  std::vector<std::string> to_subscribe =
      output_target_difference(wanted, subscribed, pending_subscribe);
  std::vector<std::string> to_unsubscribe =
      output_target_difference(subscribed, wanted, pending_unsubscribe);

  for (const std::string& target : to_subscribe) {
    std::optional<client::SubscriptionChannel> channel = parse_output_target(target);
    if (!channel) {
      // Without this the tab would stay in the wanted set, and each later sync would try the bad
      // id and log the warning again.
      stop_following(app, target);
      continue;
    }
    // The request kind carries the target, which is what the scan of pending requests above looks
    // for on the next sync.
    bool queued = send_tracked_request(
        app, protocol::request::Subscribe{{output_channel_name(*channel)}}, "output subscribe",
        background_request(pending_kind::OutputSubscribe{target}));
    if (queued) {
      common::log_event(common::LogLevel::Debug, "app", "queued output subscription",
                        {{"job_id", target}});
    }
  }
  for (const std::string& target : to_unsubscribe) {
    std::optional<client::SubscriptionChannel> channel = parse_output_target(target);
    // No tab follows this target, or it would be in the wanted set, so there is no flag to clear.
    if (!channel) continue;
    bool queued = send_tracked_request(
        app, protocol::request::Unsubscribe{{output_channel_name(*channel)}}, "output unsubscribe",
        background_request(pending_kind::OutputUnsubscribe{target}));
    if (queued) {
      common::log_event(common::LogLevel::Debug, "app", "queued output unsubscription",
                        {{"job_id", target}});
    }
  }
}

std::optional<client::SubscriptionChannel> parse_output_target(std::string_view target) {
  // At least one digit must follow the letter, so "J" alone is refused.
  bool valid = target.size() >= 2 && target.front() == 'J';
  std::uint64_t number = 0;
  for (size_t i = 1; valid && i < target.size(); ++i) {
    char c = target[i];
    if (c < '0' || c > '9') {
      valid = false;
      break;
    }
    number = number * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after each digit, so the value is at most 4294967295 before the next multiplication
    // and cannot overflow 64 bits. "J4294967296" fails on its last digit, and the loop stops
    // there.
    if (number > 0xFFFFFFFFull) valid = false;
  }
  if (!valid) {
    client::InvalidIdError error{"job", std::string(target)};
    common::log_event(common::LogLevel::Warn, "app",
                      "invalid output subscription target: " + error.message(),
                      {{"job_id", std::string(target)}});
    return std::nullopt;
  }
  return client::SubscriptionChannel::output(static_cast<std::uint32_t>(number));
}

// Replaces the whole list rather than merging, so an output missing from the given targets counts
// as unsubscribed at the next sync.
void apply_subscribed_outputs(App& app, const std::set<OutputTarget>& targets) {
  app.link.subscribed_outputs.assign(targets.begin(), targets.end());
}

void subscribe_core_channels(App& app) {
  std::vector<std::string> channels =
      client::subscription_channel_name({{client::SubscriptionChannel::Jobs},
                                         {client::SubscriptionChannel::Crons},
                                         {client::SubscriptionChannel::System}});
  send_tracked_request(app, protocol::request::Subscribe{std::move(channels)}, "core subscriptions",
                       background_request(pending_kind::Silent{"core subscriptions"}));
}

void refresh_job_and_cron_lists(App& app) {
  bool queued = send_tracked_request(app, protocol::request::Eval{":jobs", protocol::EvalMode::Job},
                                     ":jobs", background_request(pending_kind::Silent{":jobs"}));
  // When the first request could not be queued, the second is not tried.
  if (!queued) return;
  send_tracked_request(app, protocol::request::Eval{":crons", protocol::EvalMode::Cron}, ":crons",
                       background_request(pending_kind::Silent{":crons"}));
}

}  // namespace kov::tui
