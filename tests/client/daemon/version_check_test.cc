/*
 * Checks how a client at version 0.1.1 compares itself with a daemon, words the resulting warning,
 * and lets environment variables switch the check off. Comparing yields an optional mismatch,
 * which the wording step takes as it is, so "no mismatch" flows through as "no warning".
 * Environments are passed in as plain values, holding one variable at most. The last test takes
 * the whole path and reads what reaches stderr.
 */
#include "client/daemon/version_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kov::client {
namespace {

// A nullopt value leaves the list empty, which keeps "unset" distinct from "set to an empty
// string".
Environment with(const char* name, std::optional<std::string> value) {
  Environment env;
  if (value) env.variables.emplace_back(name, *value);
  return env;
}

TEST(VersionCheck, SwitchIsOnOnlyForExactWords) {
  const std::pair<std::optional<std::string>, bool> cases[] = {
      {std::nullopt, false}, {"", false},     {"1", true},    {"true", true},
      {"yes", true},         {"TRUE", false}, {"Yes", false}, {" 1", false},
      {"1 ", false},         {"0", false},    {"on", false},  {"\xff", false},
  };
  for (const auto& [value, on] : cases) {
    SCOPED_TRACE(value.value_or("<unset>"));
    EXPECT_EQ(version_check_disabled(with("KOV_NO_VERSION_CHECK", value)), on);
    EXPECT_EQ(switch_variable_on(with("KOV_AUTO_UPDATE_KOVD", value), "KOV_AUTO_UPDATE_KOVD"), on);
  }
}

TEST(VersionCheck, AnyDifferenceIsAMismatch) {
  EXPECT_EQ(compare_daemon_version("0.1.1"), std::nullopt);
  // The comparison is exact text, with no trimming and no ordering: the newer 0.1.2 is as much a
  // mismatch as the older 0.1.0.
  for (const char* other : {"0.1.0", "0.1.2", "", "0.1.1 ", " 0.1.1", "v0.1.1"}) {
    EXPECT_EQ(compare_daemon_version(other), (VersionMismatch{other, "0.1.1"})) << other;
  }
}

TEST(VersionCheck, WarningLinesWithAndWithoutTheHint) {
  const std::optional<VersionMismatch> mismatch = compare_daemon_version("0.1.0 ");
  EXPECT_EQ(version_mismatch_warning(mismatch, true),
            "warning: kovd is running a different version (kovd=0.1.0 , kov=0.1.1).\n"
            "  Restart it to pick up the new binary:  `kovd restart`\n"
            "  Or self-update + restart:              `kovd upgrade`\n"
            "  Set KOV_AUTO_UPDATE_KOVD=1 to auto-restart on the next launch.\n"
            "  Suppress this check with KOV_NO_VERSION_CHECK=1.");
  EXPECT_EQ(version_mismatch_warning(mismatch, false),
            "warning: kovd is running a different version (kovd=0.1.0 , kov=0.1.1).\n"
            "  Restart it to pick up the new binary:  `kovd restart`\n"
            "  Or self-update + restart:              `kovd upgrade`\n"
            "  Suppress this check with KOV_NO_VERSION_CHECK=1.");
  EXPECT_EQ(version_mismatch_warning(std::nullopt, true), std::nullopt);
}

TEST(VersionCheck, DaemonVersionCannotDriveTheTerminal) {
  const std::optional<VersionMismatch> mismatch = compare_daemon_version(
      "9\r\x1b[K\x1b]0;pwned\x07\xc2\x9b"
      "2J");
  EXPECT_THAT(version_mismatch_warning(mismatch, false).value_or(""),
              ::testing::StartsWith("warning: kovd is running a different version "
                                    "(kovd=9\\r\\u{1b}[K\\u{1b}]0;pwned\\u{7}\\u{9b}2J, "
                                    "kov=0.1.1).\n"));
}

TEST(VersionCheck, RemoteCheckPrintsFourLinesOrNothing) {
  ::testing::internal::CaptureStderr();
  warn_on_version_mismatch("0.2.0", Environment{});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "kov: warning: kovd is running a different version (kovd=0.2.0, kov=0.1.1).\n"
            "  Restart it to pick up the new binary:  `kovd restart`\n"
            "  Or self-update + restart:              `kovd upgrade`\n"
            "  Suppress this check with KOV_NO_VERSION_CHECK=1.\n");

  ::testing::internal::CaptureStderr();
  // Both silent paths share one capture: a real mismatch that is switched off, then equal versions
  // with nothing set.
  warn_on_version_mismatch("0.2.0", with("KOV_NO_VERSION_CHECK", "yes"));
  warn_on_version_mismatch("0.1.1", Environment{});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace kov::client
