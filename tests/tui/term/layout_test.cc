#include "tui/term/layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace kov::tui::term {
namespace {

using C = Constraint;

std::vector<uint16_t> heights(const std::vector<Rect>& parts) {
  std::vector<uint16_t> out;
  for (const Rect& r : parts) out.push_back(r.height);
  return out;
}

TEST(Split, DistributesRoomAndShortfallByKind) {
  struct Case {
    uint16_t total;
    std::vector<Constraint> constraints;
    std::vector<uint16_t> want;
  } cases[] = {
      // status row, main area, input area, hint row
      {24, {C::Length(1), C::Min(3), C::Length(2), C::Length(1)}, {1, 20, 2, 1}},
      {6, {C::Length(1), C::Min(3), C::Length(1), C::Length(1)}, {1, 3, 1, 1}},
      {4, {C::Length(1), C::Min(3), C::Length(1), C::Length(1)}, {1, 3, 0, 0}},
      // display block and command log
      {20, {C::Percentage(60), C::Min(6)}, {12, 8}},
      {10, {C::Percentage(60), C::Min(6)}, {4, 6}},
      {3, {C::Percentage(60), C::Min(6)}, {0, 3}},
      // no minimum: the last part takes the room over
      {10, {C::Length(3), C::Length(2)}, {3, 7}},
      // several minimums share it, the remainder to the last
      {11, {C::Min(1), C::Length(2), C::Min(1)}, {4, 2, 5}},
      {81, {C::Percentage(15), C::Percentage(70), C::Percentage(15)}, {12, 57, 12}},
      {0, {C::Length(5), C::Min(2)}, {0, 0}},
      {5, {C::Percentage(300)}, {5}},
  };
  for (const Case& c : cases) {
    auto parts = split(Rect{0, 2, 7, c.total}, Direction::Vertical, c.constraints);
    EXPECT_EQ(heights(parts), c.want) << c.total;
    uint16_t y = 2;
    for (const Rect& r : parts) {
      EXPECT_EQ(r.y, y);
      EXPECT_EQ(r.x, 0);
      EXPECT_EQ(r.width, 7);
      y = uint16_t(y + r.height);
    }
  }
}

TEST(Split, HorizontalSidebarAndMainView) {
  auto parts = split(Rect{0, 1, 100, 20}, Direction::Horizontal, {C::Length(25), C::Min(30)});
  EXPECT_EQ(parts[0], (Rect{0, 1, 25, 20}));
  EXPECT_EQ(parts[1], (Rect{25, 1, 75, 20}));
  // Saturates instead of wrapping near the end of the coordinate range.
  parts = split(Rect{65534, 0, 4, 1}, Direction::Horizontal, {C::Length(2), C::Length(2)});
  EXPECT_EQ(parts[0], (Rect{65534, 0, 2, 1}));
  EXPECT_EQ(parts[1], (Rect{65535, 0, 2, 1}));
  // Lengths give way before minimums.
  parts = split(Rect{0, 0, 5, 1}, Direction::Horizontal, {C::Length(3), C::Min(4)});
  EXPECT_EQ(parts[0].width, 1);
  EXPECT_EQ(parts[1].width, 4);
}

TEST(PopupRect, CentresThePercentages) {
  EXPECT_EQ(popup_rect(Rect{0, 0, 80, 24}, 70, 60), (Rect{12, 5, 56, 14}));
  EXPECT_EQ(popup_rect(Rect{0, 0, 100, 40}, 82, 78), (Rect{9, 4, 82, 31}));
  EXPECT_EQ(popup_rect(Rect{0, 0, 0, 0}, 70, 60), (Rect{0, 0, 0, 0}));
}

}  // namespace
}  // namespace kov::tui::term
