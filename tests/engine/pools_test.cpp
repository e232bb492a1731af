// The process-wide text and style pools are read on the save queue's threads while the
// command goes on adding to them.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/string_pool.hpp"
#include "engine/style.hpp"

namespace {

// One writer interns `count` new entries (more than a storage chunk of either pool
// holds) while readers look up every id handed out so far and check what they read.
template <class Intern, class Check>
void stress(int count, Intern intern, Check check) {
  std::vector<std::atomic<std::uint32_t>> ids(static_cast<std::size_t>(count));
  std::atomic<int> done{0};  // entries interned and their ids stored
  std::atomic<bool> wrong{false};
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; ++t)
    readers.emplace_back([&] {
      int seen = 0;
      while (seen < count) {
        seen = done.load(std::memory_order_acquire);
        for (int i = std::max(0, seen - 64); i < seen; ++i)
          if (!check(ids[static_cast<std::size_t>(i)].load(std::memory_order_relaxed), i))
            wrong = true;
      }
    });
  for (int i = 0; i < count; ++i) {
    ids[static_cast<std::size_t>(i)].store(intern(i), std::memory_order_relaxed);
    done.store(i + 1, std::memory_order_release);
  }
  for (std::thread& t : readers) t.join();
  EXPECT_FALSE(wrong) << "a reader saw an entry other than the one interned";
  for (int i = 0; i < count; ++i) EXPECT_TRUE(check(ids[static_cast<std::size_t>(i)], i)) << i;
}

TEST(PoolsTest, TextsReadBackWhileAnotherThreadInterns) {
  auto text = [](int i) { return "并发写入的文字 " + std::to_string(i); };
  stress(
      100'000, [&](int i) { return engine::intern_text(text(i)); },
      [&](engine::TextId id, int i) { return engine::text_of(id) == text(i); });
  EXPECT_EQ(engine::intern_text(text(7)), engine::intern_text(text(7)));
}

TEST(PoolsTest, StylesReadBackWhileAnotherThreadInterns) {
  auto style = [](int i) {
    engine::Style s;
    s.number_format = "0.00\"并发" + std::to_string(i) + "\"";
    s.font.size = 8 + i % 20;
    s.borders.left.line = engine::LineStyle::Continuous;
    return s;
  };
  const std::size_t before = engine::style_count();
  stress(
      5'000, [&](int i) { return engine::intern_style(style(i)); },
      [&](engine::StyleId id, int i) { return engine::style_of(id) == style(i); });
  EXPECT_EQ(engine::style_count(), before + 5'000);
  EXPECT_EQ(engine::intern_style(style(42)), engine::intern_style(style(42)))
      << "an interned style is found again, not added twice";
  EXPECT_EQ(engine::style_of(engine::kDefaultStyle), engine::Style{});
}

}  // namespace
