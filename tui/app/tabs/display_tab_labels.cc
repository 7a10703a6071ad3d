/*
 * Builds each tab's text in list order, so a label's index is also its tab's index.
 */
#include "tui/app/tabs/display_tab_labels.h"

namespace kov::tui {

namespace {

std::string label_of(const DisplayTab& tab) {
  if (const auto* stream = std::get_if<display_target::Stream>(&tab.target)) {
    std::string label = tab.follow ? " follow " : " ";
    label += stream->stream == protocol::OutputStream::Stdout ? "stdout" : "stderr";
    label += " " + stream->job_id + "  \u00D7 ";
    return label;
  }
  // std::get throws for a target that is neither kind, so a new kind needs its own branch above.
  return " " + std::get<display_target::Preview>(tab.target).label + "  \u00D7 ";
}

}  // namespace

std::vector<std::string> display_tab_labels(const std::vector<DisplayTab>& tabs) {
  std::vector<std::string> labels;
  labels.reserve(tabs.size());
  for (const DisplayTab& tab : tabs) labels.push_back(label_of(tab));
  return labels;
}

}  // namespace kov::tui
