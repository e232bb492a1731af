// The merge index gives what a plain list scan gives: merges of every size, from
// single rows to whole columns, added and removed in random order.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "engine/merge_index.hpp"

namespace {

using engine::Rect;

std::vector<Rect> sorted(std::vector<Rect> v) {
  std::sort(v.begin(), v.end(), [](const Rect& a, const Rect& b) {
    return std::tie(a.top, a.left, a.bottom, a.right) < std::tie(b.top, b.left, b.bottom, b.right);
  });
  return v;
}

TEST(MergeIndex, AgreesWithAPlainListUnderRandomMergesAndQueries) {
  std::mt19937 rng(7);
  engine::MergeIndex index;
  std::vector<Rect> model;
  auto random_rect = [&]() {
    // Mostly small areas near each other, now and then a tall, wide or huge one.
    std::int32_t h = 1 + static_cast<std::int32_t>(rng() % 4),
                 w = 1 + static_cast<std::int32_t>(rng() % 4);
    switch (rng() % 10) {
      case 0:
        h = 1 + static_cast<std::int32_t>(rng() % 5000);
        break;
      case 1:
        w = 1 + static_cast<std::int32_t>(rng() % 300);
        break;
      case 2:
        h = engine::kMaxRows;
        break;
      default:
        break;
    }
    std::int32_t top = h == engine::kMaxRows ? 1 : 1 + static_cast<std::int32_t>(rng() % 2000);
    std::int32_t left = 1 + static_cast<std::int32_t>(rng() % 60);
    return Rect{top, left, std::min(engine::kMaxRows, top + h - 1),
                std::min(engine::kMaxCols, left + w - 1)};
  };
  for (int step = 0; step < 3000; ++step) {
    Rect r = random_rect();
    std::size_t before = model.size();
    std::erase_if(model, [&](const Rect& m) { return m.intersects(r); });
    ASSERT_EQ(index.remove_meeting(r), before - model.size()) << step;
    if (step % 7 != 3 && r.size() > 1) {  // every seventh step only unmerges
      index.add(r);
      model.push_back(r);
    }
    ASSERT_EQ(sorted(index.areas()), sorted(model)) << step;
    std::int32_t row = 1 + static_cast<std::int32_t>(rng() % 2100);
    std::int32_t col = 1 + static_cast<std::int32_t>(rng() % 70);
    bool covered = std::any_of(model.begin(), model.end(),
                               [&](const Rect& m) { return m.contains(row, col); });
    ASSERT_EQ(index.covers(row, col), covered) << step;
  }
  index.assign(model);
  EXPECT_EQ(index.areas(), model);
  EXPECT_EQ(index.remove_meeting(Rect{1, 1, engine::kMaxRows, engine::kMaxCols}), model.size());
  EXPECT_TRUE(index.areas().empty());
}

}  // namespace
