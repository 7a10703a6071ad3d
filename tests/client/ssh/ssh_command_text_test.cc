/*
 * Pins the exact text shown to a user for a command: each word passes through shell_quote alone,
 * then display_ssh_command joins the results with spaces.
 */
#include "client/ssh/ssh_command_text.h"

#include <gtest/gtest.h>

namespace kov::client {
namespace {

TEST(ShellQuote, QuotesOnlyWordsTheShellWouldSplitOrInterpret) {
  struct Case {
    std::string word;
    std::string shown;
  };
  // A quote inside a word closes the quoting, adds \' and reopens it, so it's becomes 'it'\''s'.
  // Tilde, star and an empty word stay bare.
  const Case cases[] = {
      {"", ""},
      {"host42", "host42"},
      {"user@host.example:2222", "user@host.example:2222"},
      {"~/bin/*.sh", "~/bin/*.sh"},
      {"kovd gateway --stdio", "'kovd gateway --stdio'"},
      {"it's", "'it'\\''s'"},
      {"''", "''\\'''\\'''"},
      {"a\tb", "'a\tb'"},
      {"a\nb", "'a\nb'"},
      {"a!b", "'a!b'"},
      {"a\"b", "'a\"b'"},
      {"$HOME", "'$HOME'"},
      {"a&b", "'a&b'"},
      {"a;b", "'a;b'"},
      {"a<b", "'a<b'"},
      {"a>b", "'a>b'"},
      {"a\\b", "'a\\b'"},
      {"`id`", "'`id`'"},
      {"a|b", "'a|b'"},
  };
  for (const Case& c : cases) EXPECT_EQ(shell_quote(c.word), c.shown) << c.word;
}

TEST(DisplaySshCommand, QuotesDestinationAndRemoteCommandSeparately) {
  EXPECT_EQ(display_ssh_command("devbox", "kovd gateway --stdio"),
            "ssh devbox 'kovd gateway --stdio'");
  EXPECT_EQ(display_ssh_command("my host", "kovd"), "ssh 'my host' kovd");
  // An empty word adds nothing, so both separating spaces remain.
  EXPECT_EQ(display_ssh_command("", ""), "ssh  ");
}

}  // namespace
}  // namespace kov::client
