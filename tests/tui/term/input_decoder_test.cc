/*
 * Checks how bytes read from a terminal become key, mouse, focus and paste events. feed() appends
 * the events that are complete and keeps an unfinished sequence for the next call; flush() stands
 * for a pause in the input and settles what was kept. A bracketed paste is the exception: it stays
 * open across flushes until its end marker and then comes out as one event. The tests run from
 * tables of single sequences, through split and oversized input, to random bytes.
 */
#include "tui/term/input_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/logging.h"
#include "tests/common/count_of.h"
#include "tests/tui/term/key_events.h"

namespace kov::tui::term {
namespace {

using M = KeyModifiers;
using common::testing::count_of;
using testing::press;

KeyEvent ch(char32_t c, KeyModifiers mods = M::None) {
  return press(KeyCode::character(c), mods);
}

// The flush stands for the silence after the last byte. Without it a lone ESC would stay pending,
// since it could still begin a longer sequence.
std::vector<Event> decode(std::string_view bytes) {
  InputDecoder d;
  std::vector<Event> events;
  d.feed(bytes, events);
  d.flush(events);
  return events;
}

// A modifier parameter is one more than a bit mask of Shift 1, Alt 2 and Ctrl 4, so 5 means Ctrl
// and 7 means Ctrl with Alt. Control bytes become their letter with Ctrl, such as 0x03 for Ctrl+C,
// except those with a key of their own like Tab, Enter and Backspace. ESC before a key adds Alt,
// but ESC before ESC gives two Esc presses. Encoded C1 controls give no event, while invalid UTF-8
// gives U+FFFD.
TEST(InputDecoder, KeyBytes) {
  struct Case {
    std::string bytes;
    std::vector<Event> want;
  } cases[] = {
      {"a", {ch('a')}},
      {"A", {ch('A')}},
      {"\xC3\xA9\xE4\xB8\xAD", {ch(U'é'), ch(U'中')}},
      {"\r", {press(Key::Enter)}},
      {"\t", {press(Key::Tab)}},
      {"\x7f", {press(Key::Backspace)}},
      {"\x08", {press(Key::Backspace)}},
      {"\x03", {ch('c', M::Ctrl)}},
      {"\x1a", {ch('z', M::Ctrl)}},
      {std::string("\0", 1), {ch(' ', M::Ctrl)}},
      {"\x1d", {ch(']', M::Ctrl)}},
      {"\x1b", {press(Key::Esc)}},
      {"\x1b"
       "x",
       {ch('x', M::Alt)}},
      {"\x1b\x7f", {press(Key::Backspace, M::Alt)}},
      {"\x1b\x01", {ch('a', M::Ctrl | M::Alt)}},
      {"\x1b\xC3\xA9", {ch(U'é', M::Alt)}},
      {"\x1b\x1b", {press(Key::Esc), press(Key::Esc)}},
      {"\x1b[", {ch('[', M::Alt)}},
      {"\x1b[A\x1b[B\x1b[C\x1b[D",
       {press(Key::Up), press(Key::Down), press(Key::Right), press(Key::Left)}},
      {"\x1bOA\x1bOH\x1bOF\x1bOP",
       {press(Key::Up), press(Key::Home), press(Key::End), press(KeyCode::function(1))}},
      // every final letter names the same key after SS3 as after CSI; an unknown one is dropped
      {"\x1bOB\x1bOC\x1bOD\x1bOQ\x1bOR\x1bOS\x1bOx",
       {press(Key::Down), press(Key::Right), press(Key::Left), press(KeyCode::function(2)),
        press(KeyCode::function(3)), press(KeyCode::function(4))}},
      {"\x1b[P\x1b[Q\x1b[R\x1b[S",
       {press(KeyCode::function(1)), press(KeyCode::function(2)), press(KeyCode::function(3)),
        press(KeyCode::function(4))}},
      {"\x1b[1;5A", {press(Key::Up, M::Ctrl)}},
      {"\x1b[1;2D", {press(Key::Left, M::Shift)}},
      {"\x1b[1;3C", {press(Key::Right, M::Alt)}},
      {"\x1b[H\x1b[F\x1b[1~\x1b[4~",
       {press(Key::Home), press(Key::End), press(Key::Home), press(Key::End)}},
      {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
       {press(Key::Insert), press(Key::Delete), press(Key::PageUp), press(Key::PageDown)}},
      {"\x1b[3;5~", {press(Key::Delete, M::Ctrl)}},
      {"\x1b[15~\x1b[24~\x1b[1;2P",
       {press(KeyCode::function(5)), press(KeyCode::function(12)),
        press(KeyCode::function(1), M::Shift)}},
      {"\x1b[Z", {press(Key::BackTab, M::Shift)}},
      // kitty keyboard protocol
      {"\x1b[27u", {press(Key::Esc)}},
      {"\x1b[13;2u", {press(Key::Enter, M::Shift)}},
      {"\x1b[99;5u", {ch('c', M::Ctrl)}},
      {"\x1b[93;5u", {ch(']', M::Ctrl)}},
      {"\x1b[97;7u", {ch('a', M::Ctrl | M::Alt)}},
      {"\x1b[127;1u", {press(Key::Backspace)}},
      {"\x1b[57441u", {}},  // a modifier key on its own is no key of ours
      // xterm modifyOtherKeys
      {"\x1b[27;2;13~", {press(Key::Enter, M::Shift)}},
      {"\x1b[27;5;105~", {ch('i', M::Ctrl)}},
      // focus reports
      {"\x1b[I\x1b[O", {FocusGained{}, FocusLost{}}},
      // unknown sequences are swallowed whole
      {"\x1b[?1;2c"
       "a\x1b[99x"
       "b",
       {ch('a'), ch('b')}},
      {"\xC2\x85"
       "a\xC2\x9B",
       {ch('a')}},
      // invalid UTF-8
      {"\xFF"
       "a\xC3",
       {ch(0xFFFD), ch('a'), ch(0xFFFD)}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(decode(c.bytes), c.want) << ::testing::PrintToString(c.bytes);
}

TEST(InputDecoder, KindsAndStatesOfKittyKeys) {
  // After the colon in the modifier field comes the event type: 2 is a repeat and 3 a release.
  KeyEvent repeat = ch('a');
  repeat.kind = KeyEventKind::Repeat;
  KeyEvent release = press(Key::Up, M::Shift);
  release.kind = KeyEventKind::Release;
  KeyEvent keypad = ch('5');
  // 129 is 1 + 128, the Num Lock bit. The key code is the keypad's own 5, which is reported as the
  // character with the Keypad state.
  keypad.state = KeyEventState::Keypad | KeyEventState::NumLock;
  KeyEvent caps = ch('a', M::Ctrl);
  // 69 is 1 + 64 + 4, Caps Lock and Ctrl. The lock goes into the state and not into the modifiers.
  caps.state = KeyEventState::CapsLock;
  EXPECT_EQ(decode("\x1b[97;1:2u"), (std::vector<Event>{repeat}));
  EXPECT_EQ(decode("\x1b[1;2:3A"), (std::vector<Event>{release}));
  EXPECT_EQ(decode("\x1b[57404;129u"), (std::vector<Event>{keypad}));
  EXPECT_EQ(decode("\x1b[97;69u"), (std::vector<Event>{caps}));
}

// Positions arrive 1-based and are reported 0-based. In the button code 4, 8 and 16 stand for
// Shift, Alt and Ctrl, 32 for motion and 64 for the wheel, so 20 is a left press with Shift and
// Ctrl. urxvt adds 32 to the code, and X10 adds 32 to the code and both positions: '*' is 42, so
// column 10, reported as 9. Left also fills the button field where none applies, as for moves and
// scrolling, or where the release does not name one.
TEST(InputDecoder, Mouse) {
  using K = MouseEventKind;
  using B = MouseButton;
  struct Case {
    std::string bytes;
    MouseEvent want;
  } cases[] = {
      {"\x1b[<0;10;5M", {K::Down, B::Left, 9, 4, M::None}},
      {"\x1b[<0;10;5m", {K::Up, B::Left, 9, 4, M::None}},
      {"\x1b[<2;1;1M", {K::Down, B::Right, 0, 0, M::None}},
      {"\x1b[<1;3;4M", {K::Down, B::Middle, 2, 3, M::None}},
      {"\x1b[<32;7;8M", {K::Drag, B::Left, 6, 7, M::None}},
      {"\x1b[<35;7;8M", {K::Moved, B::Left, 6, 7, M::None}},
      {"\x1b[<64;2;3M", {K::ScrollUp, B::Left, 1, 2, M::None}},
      {"\x1b[<65;2;3M", {K::ScrollDown, B::Left, 1, 2, M::None}},
      {"\x1b[<66;2;3M", {K::ScrollLeft, B::Left, 1, 2, M::None}},
      {"\x1b[<67;2;3M", {K::ScrollRight, B::Left, 1, 2, M::None}},
      {"\x1b[<20;2;3M", {K::Down, B::Left, 1, 2, M::Shift | M::Ctrl}},
      {"\x1b[<8;300;200M", {K::Down, B::Left, 299, 199, M::Alt}},
      // urxvt
      {"\x1b[32;10;5M", {K::Down, B::Left, 9, 4, M::None}},
      {"\x1b[35;10;5M", {K::Up, B::Left, 9, 4, M::None}},
      {"\x1b[96;10;5M", {K::ScrollUp, B::Left, 9, 4, M::None}},
      // X10
      {"\x1b[M *%", {K::Down, B::Left, 9, 4, M::None}},
      {"\x1b[M#*%", {K::Up, B::Left, 9, 4, M::None}},
      {"\x1b[Ma*%", {K::ScrollDown, B::Left, 9, 4, M::None}},
      {"\x1b[M@*%", {K::Drag, B::Left, 9, 4, M::None}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode(c.bytes), (std::vector<Event>{c.want})) << ::testing::PrintToString(c.bytes);
  }
}

TEST(InputDecoder, PasteIsOneEventAcrossFeeds) {
  InputDecoder d;
  std::vector<Event> events;
  std::string bytes = "x\x1b[200~line one\r\n\x1b[A\tend\x1b[201~y";
  // Every split point gives the same events.
  for (size_t cut = 0; cut <= bytes.size(); ++cut) {
    // The same decoder serves all the cuts, so a paste that left anything behind would spoil the
    // next round.
    events.clear();
    d.feed(bytes.substr(0, cut), events);
    d.feed(bytes.substr(cut), events);
    // Line breaks and the Up sequence inside the markers stay text; only the x and y outside them
    // are keys.
    EXPECT_EQ(events, (std::vector<Event>{ch('x'), PasteEvent{"line one\r\n\x1b[A\tend"}, ch('y')}))
        << cut;
    EXPECT_FALSE(d.pending());
  }
  // A flush in the middle of a paste keeps it open.
  events.clear();
  d.feed("\x1b[200~ab", events);
  d.flush(events);
  // The invalid byte becomes U+FFFD in the pasted text as well. The end marker is here but for its
  // last byte, so the flush that follows may neither close the paste nor turn those bytes into
  // text for good.
  d.feed(
      "\xFF"
      "c\x1b[201",
      events);
  d.flush(events);
  EXPECT_TRUE(events.empty());
  // This one byte completes the marker begun before the flush.
  d.feed("~", events);
  EXPECT_EQ(events, (std::vector<Event>{PasteEvent{"ab\xEF\xBF\xBD"
                                                   "c"}}));
}

// Bracketed paste exists so that pasted text never runs: whatever comes before the end marker,
// however it is split and however long the pauses (the reader flushes after each quiet spell),
// is text of the one paste, line breaks and escape sequences included.
TEST(InputDecoder, APasteIsNeverTyped) {
  struct Case {
    const char* name;
    std::vector<std::string> feeds;  // each followed by a flush, as after a pause
    std::string paste;
  } cases[] = {
      {"line breaks after a pause",
       {"\x1b[200~echo first-half", "\recho SECOND-HALF-RAN\r"},
       "echo first-half\recho SECOND-HALF-RAN\r"},
      {"nothing yet", {"\x1b[200~"}, ""},
      {"a character split by the pause",
       {"\x1b[200~one ", "two \xE4\xB8", "\xAD"},
       "one two \xE4\xB8\xAD"},
      // Bytes that could start the end marker, but do not end it, are text.
      {"a cut marker", {"\x1b[200~abc\x1b[20", "0~\x04\x1b[201"}, "abc\x1b[200~\x04\x1b[201"},
  };
  for (const Case& c : cases) {
    InputDecoder d;
    std::vector<Event> events;
    for (const std::string& bytes : c.feeds) {
      d.feed(bytes, events);
      d.flush(events);
    }
    // The pauses have neither ended the paste nor let a part of it out.
    EXPECT_TRUE(d.in_paste()) << c.name;
    EXPECT_TRUE(events.empty()) << c.name;
    // In the cut marker case the kept text already ends in "\x1b[201". The new ESC shows that this
    // was no end marker, so it becomes text and the match begins again. What follows the real
    // marker is typed as usual.
    d.feed("\x1b[201~q\r", events);
    EXPECT_FALSE(d.in_paste()) << c.name;
    EXPECT_EQ(events, (std::vector<Event>{PasteEvent{c.paste}, ch('q'), press(Key::Enter)}))
        << c.name;
  }
}

// Past its first 16 MiB a paste keeps nothing more (memory stays bounded), yet it goes on up to
// its end marker: the rest is dropped, never typed, and one warning says so.
TEST(InputDecoder, APasteKeepsItsFirstSixteenMebibytesAndDropsTheRest) {
  constexpr size_t kMax = InputDecoder::kMaxPaste;
  // Ties the constant to the size in the test's name, so changing one without the other does not
  // compile.
  static_assert(kMax == 16 * 1024 * 1024);
  // The warning is looked for on standard error further down, so logging is set up first.
  common::init_logging();
  struct Case {
    const char* name;
    std::string text;  // between the markers
    size_t kept;       // bytes of the PasteEvent: 'a' up to its last ones, `kept_end`
    std::string kept_end;
    // Set as soon as a single byte is dropped. A character is kept whole or not at all: with one
    // byte of room left, the two-byte é is dropped, and so is the z after it, though that alone
    // would have fitted.
    bool warned;
  } cases[] = {
      {"the most that is kept", std::string(kMax, 'a'), kMax, "", false},
      {"lines past the cap", std::string(kMax, 'a') + "\recho INJECTED\r\x04", kMax, "", true},
      {"a character across the cap", std::string(kMax - 1, 'a') + "\xC3\xA9z", kMax - 1, "", true},
      {"a character that ends at the cap", std::string(kMax - 2, 'a') + "\xC3\xA9z", kMax,
       "\xC3\xA9", true},
      {"megabytes past the cap", std::string(kMax + 3 * 1024 * 1024, 'a'), kMax, "", true},
  };
  for (const Case& c : cases) {
    InputDecoder d;
    std::vector<Event> events;
    ::testing::internal::CaptureStderr();
    d.feed("\x1b[200~", events);
    // In terminal-sized reads, each as if a pause followed it; nothing comes out before the end
    // marker.
    const std::string bytes = c.text + "\x1b[201~z";
    bool early = false;
    // 4093 × 4099 is 9 less than 16 MiB, so the cap falls 9 bytes into a read and not on the
    // border between two.
    for (size_t at = 0; at < bytes.size(); at += 4093) {
      d.feed(std::string_view(bytes).substr(at, 4093), events);
      d.flush(events);
      // Looks only at reads that lie wholly within the text. Later ones may contain the end
      // marker, and then events are due.
      if (at + 4093 < c.text.size() && !events.empty()) early = true;
    }
    // Fetched before the first ASSERT, which could otherwise leave the test with the capture still
    // running.
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(early) << c.name;
    // One paste and the z typed after the marker. Anything from beyond the cap that came out as a
    // key would raise the count.
    ASSERT_EQ(events.size(), 2u) << c.name;
    const auto* paste = std::get_if<PasteEvent>(&events[0]);
    ASSERT_NE(paste, nullptr) << c.name;
    ASSERT_EQ(paste->text.size(), c.kept) << c.name;
    // Where the run of 'a' must end. For the character that ends at the cap this is 16 MiB - 2,
    // the offset of its first byte.
    const size_t letters = c.kept - c.kept_end.size();
    EXPECT_EQ(paste->text.find_first_not_of('a'), c.kept_end.empty() ? std::string::npos : letters)
        << c.name;
    EXPECT_EQ(paste->text.substr(letters), c.kept_end) << c.name;
    EXPECT_EQ(events[1], Event(ch('z'))) << c.name;
    EXPECT_FALSE(d.in_paste()) << c.name;
    // The 3 MiB past the cap arrive in more than 700 reads, yet they may be logged only once.
    EXPECT_EQ(count_of(log, "paste too large"), c.warned ? 1u : 0u) << c.name << ": " << log;
  }
}

TEST(InputDecoder, SplitSequencesWaitForTheirRest) {
  InputDecoder d;
  std::vector<Event> events;
  // Holds Ctrl+Up in four parts, 中 byte by byte and a mouse press in two. There is no flush in
  // between, as that would settle the unfinished parts.
  for (std::string_view part :
       {"\x1b", "[1;", "5", "A", "\xE4", "\xB8", "\xAD", "\x1b[<0;1", ";1M"}) {
    d.feed(part, events);
  }
  EXPECT_EQ(events,
            (std::vector<Event>{press(Key::Up, M::Ctrl), ch(U'中'),
                                MouseEvent{MouseEventKind::Down, MouseButton::Left, 0, 0}}));
  // Flushed: a lone ESC is Esc, an unfinished longer sequence is dropped.
  events.clear();
  d.feed("\x1b", events);
  EXPECT_TRUE(d.pending());
  d.flush(events);
  d.feed("\x1b[1;", events);
  d.flush(events);
  // The q must arrive as a plain key; had the flush kept "\x1b[1;", it would be taken as the end
  // of that sequence.
  d.feed("q", events);
  EXPECT_EQ(events, (std::vector<Event>{press(Key::Esc), ch('q')}));
}

TEST(InputDecoder, OverlongOrBrokenSequencesDoNotStallInput) {
  // A sequence far longer than any real key's. Its own result is left open; what counts is that
  // the z behind it still gets through.
  std::string junk = "\x1b[" + std::string(200, '1') + "A" + "z";
  std::vector<Event> events = decode(junk);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), Event{ch('z')});
  // A control byte inside a sequence breaks it off and is still reported, so Ctrl+C works even
  // after garbage.
  EXPECT_EQ(decode("\x1b[12\x03q"), (std::vector<Event>{ch('c', M::Ctrl), ch('q')}));
}

TEST(InputDecoder, RandomBytesGiveNoControlCharacterKeys) {
  // A fixed seed, so that a failure comes back on the next run.
  std::mt19937 rng(12);
  for (int round = 0; round < 200; ++round) {
    std::string bytes;
    int n = static_cast<int>(rng() % 64);
    for (int i = 0; i < n; ++i) {
      // Mostly the bytes that make sequences, so many of them are nearly valid.
      static constexpr char kAlphabet[] =
          "\x1b[O<;:0123456789~uMmAZ\xC2\x85\xE4\xB8\xAD\x00\x7f\x9b";
      // One byte in four is arbitrary. The "- 1" excludes the literal's closing NUL but not the
      // \x00 inside the alphabet.
      bytes += rng() % 4 ? kAlphabet[rng() % (sizeof kAlphabet - 1)] : char(rng());
    }
    InputDecoder d;
    std::vector<Event> events;
    // Feeding five bytes at a time also cuts sequences and characters in the middle.
    for (size_t i = 0; i < bytes.size(); i += 5) d.feed(bytes.substr(i, 5), events);
    d.flush(events);
    for (const Event& e : events) {
      if (const auto* k = std::get_if<KeyEvent>(&e); k && k->code.key == Key::Char) {
        // A control key has to come as its letter with a modifier, so 0x03 is 'c' with Ctrl. A
        // character code below 0x20 or from 0x7f to 0x9f would mean that a raw control character
        // got through.
        EXPECT_FALSE(k->code.ch < 0x20 || (k->code.ch >= 0x7f && k->code.ch <= 0x9f))
            << ::testing::PrintToString(bytes);
      }
    }
  }
}

}  // namespace
}  // namespace kov::tui::term
