#include "prepare/seating.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <string>
#include <vector>

namespace {

using Classes = std::vector<std::string>;

// A random source that replays given numbers and counts the draws.
struct Replay {
  std::deque<double> values;
  int draws = 0;
  double operator()() {
    ++draws;
    if (values.empty()) return 0.99;
    double v = values.front();
    values.pop_front();
    return v;
  }
};

Classes make_classes(const std::vector<std::pair<std::string, int>>& sizes) {
  Classes out;
  for (const auto& [name, n] : sizes) out.insert(out.end(), n, name);
  return out;
}

void expect_everyone_once(const prepare::Seating& s, std::size_t n) {
  std::vector<std::size_t> sorted = s.order;
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::size_t> all(n);
  for (std::size_t k = 0; k < n; ++k) all[k] = k;
  EXPECT_EQ(sorted, all);
}

TEST(Seating, DrawFormsTheRowFromTheRandomNumberRoundingHalvesToEven) {
  // Four waiting (remain 5): 0.1 * 5 rounds to 0 and is drawn again; 0.5 * 5 = 2.5
  // rounds to 2, the first waiting examinee. Then remain 4: 0.875 * 4 = 3.5 rounds to 4,
  // the third waiting one (examinee 3, class 甲 again: refused); 0.6 * 4 = 2.4 gives 2,
  // examinee 1. Then remain 3: 0.5 * 3 = 1.5 rounds to 2, examinee 2; last, examinee 3.
  const Classes classes = {"甲", "乙", "丙", "甲"};
  Replay r{{0.1, 0.5, 0.875, 0.6, 0.5, 0.9}};
  const prepare::Seating s = prepare::seat_examinees(classes, std::ref(r));
  EXPECT_EQ(s.order, (std::vector<std::size_t>{0, 1, 2, 3}));
  EXPECT_EQ(s.same_class_pairs, 0);
  EXPECT_EQ(r.draws, 6);
}

TEST(Seating, FiftyRefusalsInARowEndTheDraw) {
  // One class only: after the first examinee every draw is refused; the 51st refusal
  // ends the draw and the rest are placed without any further draw.
  const Classes classes(4, "甲");
  Replay r;
  const prepare::Seating s = prepare::seat_examinees(classes, std::ref(r));
  EXPECT_EQ(r.draws, 1 + 51);
  expect_everyone_once(s, 4);
  EXPECT_EQ(s.same_class_pairs, 3);
}

TEST(Seating, EveryoneSeatedOnceWithTheFewestSameClassNeighbours) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, int>> sizes;
    std::int64_t fewest;
  } cases[] = {
      {"one examinee", {{"甲", 1}}, 0},
      {"two equal classes", {{"甲", 20}, {"乙", 20}}, 0},
      {"one more than the others together", {{"甲", 21}, {"乙", 20}}, 0},
      {"three classes, one large", {{"甲", 30}, {"乙", 20}, {"丙", 9}}, 0},
      {"a class without name is a class", {{"甲", 10}, {"", 9}, {"乙", 2}}, 0},
      {"many classes", {{"1", 7}, {"2", 13}, {"3", 5}, {"4", 11}, {"5", 9}, {"6", 1}}, 0},
      {"majority class", {{"甲", 30}, {"乙", 10}}, 19},
      {"nearly all one class", {{"甲", 50}, {"乙", 1}}, 48},
  };
  for (const Case& c : cases) {
    const Classes classes = make_classes(c.sizes);
    EXPECT_EQ(prepare::fewest_same_class_pairs(classes), c.fewest) << c.what;
    for (unsigned seed = 1; seed <= 25; ++seed) {
      SCOPED_TRACE(std::string(c.what) + ", seed " + std::to_string(seed));
      std::mt19937_64 gen(seed);
      std::uniform_real_distribution<double> u(0.0, 1.0);
      const prepare::Seating s = prepare::seat_examinees(classes, [&] { return u(gen); });
      expect_everyone_once(s, classes.size());
      EXPECT_EQ(s.same_class_pairs, c.fewest);
      EXPECT_EQ(prepare::count_same_class_pairs(classes, s.order), s.same_class_pairs);
    }
  }
}

TEST(Seating, WaitingExamineeGoesBetweenNeighboursOfOtherClasses) {
  // remain 6: 0.45*6 = 2.7 -> 3, examinee 1 (乙); remain 5: 0.5*5 = 2.5 -> 2, examinee 0
  // (甲); remain 4: 0.6*4 = 2.4 -> 2, examinee 2 (甲 again, refused), 0.7*4 = 2.8 -> 3,
  // examinee 3 (乙); then 0.99 always takes the last one waiting: examinee 4 (甲), and
  // examinee 2 (甲) is refused until the draw ends. He goes to the first place between
  // neighbours of other classes: before the first seat.
  const Classes classes = {"甲", "乙", "甲", "乙", "甲"};
  Replay r{{0.45, 0.5, 0.6, 0.7}};
  const prepare::Seating s = prepare::seat_examinees(classes, std::ref(r));
  EXPECT_EQ(s.order, (std::vector<std::size_t>{2, 1, 0, 3, 4}));
  EXPECT_EQ(s.same_class_pairs, 0);
}

}  // namespace

namespace {

std::size_t longest_run(const Classes& classes, const std::vector<std::size_t>& order) {
  std::size_t longest = 0, run = 0;
  for (std::size_t k = 0; k < order.size(); ++k) {
    run = k > 0 && classes[order[k]] == classes[order[k - 1]] ? run + 1 : 1;
    longest = std::max(longest, run);
  }
  return longest;
}

}  // namespace

// When one class holds more than half of the examinees, its same-class neighbours are
// spread out: no longer row of one class than the other classes force (a class of 13
// among 20 can sit in pairs, never three in a row).
TEST(Seating, ForcedNeighboursAreSpreadNotPiledUp) {
  struct Case {
    std::vector<std::pair<std::string, int>> sizes;
    std::size_t longest;  // ceil(largest / (others + 1))
  } cases[] = {
      {{{"甲", 13}, {"乙", 7}}, 2},
      {{{"甲", 30}, {"乙", 10}}, 3},
      {{{"甲", 20}, {"乙", 3}, {"丙", 2}}, 4},
      {{{"甲", 50}, {"乙", 1}}, 25},
  };
  for (const Case& c : cases) {
    const Classes classes = make_classes(c.sizes);
    for (unsigned seed = 1; seed <= 25; ++seed) {
      SCOPED_TRACE(std::to_string(classes.size()) + " examinees, seed " + std::to_string(seed));
      std::mt19937_64 gen(seed);
      std::uniform_real_distribution<double> u(0.0, 1.0);
      const prepare::Seating s = prepare::seat_examinees(classes, [&] { return u(gen); });
      expect_everyone_once(s, classes.size());
      EXPECT_EQ(s.same_class_pairs, prepare::fewest_same_class_pairs(classes));
      EXPECT_EQ(longest_run(classes, s.order), c.longest);
    }
  }
}
