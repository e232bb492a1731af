#include "engine/collation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace engine {
namespace {}  // namespace

// Readable failure output for values.
void PrintTo(const Value& v, std::ostream* os) {
  switch (v.type()) {
    case Value::Type::Empty:
      *os << "<empty>";
      break;
    case Value::Type::Number:
      *os << v.number();
      break;
    case Value::Type::Text:
      *os << '"' << v.text() << '"';
      break;
    case Value::Type::Bool:
      *os << (v.boolean_value() ? "TRUE" : "FALSE");
      break;
    case Value::Type::Error:
      *os << error_text(v.error_code());
      break;
  }
}

namespace {

int sign(int r) {
  return (r > 0) - (r < 0);
}

TEST(Collation, SurnamesSortInPinyinOrder) {
  const std::vector<std::string> expected = {"安", "白", "陈", "邓", "方", "高", "黄",
                                             "李", "刘", "王", "吴", "杨", "张", "赵"};
  std::vector<std::string> names = expected;
  std::reverse(names.begin(), names.end());
  std::swap(names[2], names[9]);
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return compare_text(a, b, false) < 0;
  });
  EXPECT_EQ(names, expected);
}

struct TextCase {
  const char* a;
  const char* b;
  bool match_case;
  int expected;  // sign of compare_text(a, b)
};

TEST(Collation, PairwiseCases) {
  const TextCase cases[] = {
      {"高一(2)班", "高一(10)班", false, -1},  // digit runs compare as numbers
      {"高一(10)班", "高一(9)班", true, 1},
      {"高二(1)班", "高一(1)班", false, -1},  // er before yi
      {"2", "10", false, -1},
      {"abc", "ABC", false, 0},
      {"abc", "ABC", true, -1},  // lower case first when case matters
      {"B", "b", true, 1},
      {"a", "B", false, -1},  // letters, not ASCII order
      {"a", "B", true, -1},
      {"Z", "阿", false, -1},  // Latin before Han
      {"zzz", "阿", true, -1},
      {"9", "a", false, -1},  // digits before letters
      {"1班", "一班", false, -1},
      {"", "a", false, -1},
      {"张三", "张三", false, 0},
      {"张三", "张三丰", false, -1},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(sign(compare_text(c.a, c.b, c.match_case)), c.expected)
        << c.a << " vs " << c.b << " match_case=" << c.match_case;
    EXPECT_EQ(sign(compare_text(c.b, c.a, c.match_case)), -c.expected)
        << c.b << " vs " << c.a << " match_case=" << c.match_case;
  }
}

TEST(Collation, DifferentTextsAreNeverEqualUnlessOnlyCaseDiffers) {
  // The collator alone ranks these as equal; they must still be told apart.
  const std::pair<const char*, const char*> pairs[] = {
      {"a", "ａ"},  // full width
      {"A1", "Ａ1"},
      {"x\u200by", "xy"},     // zero-width space is ignorable to the collator
      {"e\u0301", "\u00e9"},  // decomposed vs precomposed
  };
  for (bool match_case : {false, true}) {
    for (const auto& [a, b] : pairs) {
      int ab = compare_text(a, b, match_case);
      EXPECT_NE(ab, 0) << a << " vs " << b;
      EXPECT_EQ(sign(ab), -sign(compare_text(b, a, match_case)));
    }
  }
}

TEST(Collation, SortKeysAgreeWithCompare) {
  const std::vector<std::string> texts = {
      "",       "a",         "A",          "ａ",        "ab",          "aB",      "AB",
      "b",      "Z",         "z",          "1",         "2",           "10",      "010",
      "9a",     " a",        "a b",        "ab ",       "阿",          "安",      "张三",
      "张三丰", "高一(2)班", "高一(10)班", "高二(1)班", "e\u0301",     "\u00e9",  "x\u200by",
      "xy",     "Straße",    "STRASSE",    "strasse",   "#",           "-1",      "1.5",
      "一",     "１",        "bad\xff",    "bad\xc3",   "bad\xe5\xbc", "Bad\xff",
  };
  for (bool match_case : {false, true}) {
    std::vector<std::string> keys;
    for (const std::string& t : texts) keys.push_back(sort_key(t, match_case));
    for (std::size_t i = 0; i < texts.size(); ++i) {
      for (std::size_t j = 0; j < texts.size(); ++j) {
        EXPECT_EQ(sign(keys[i].compare(keys[j])),
                  sign(compare_text(texts[i], texts[j], match_case)))
            << texts[i] << " vs " << texts[j] << " match_case=" << match_case;
      }
    }
  }
}

TEST(Collation, SortOrderAcrossTypes) {
  const std::vector<Value> expected = {
      Value(-1.5),
      Value(2),
      Value(10),
      Value("10"),
      Value("abc"),
      Value("张"),
      Value::boolean(false),
      Value::boolean(true),
      Value::error(ErrorCode::Null),
      Value::error(ErrorCode::Div0),
      Value::error(ErrorCode::NA),
  };
  std::vector<Value> values = expected;
  std::mt19937 rng(7);
  std::shuffle(values.begin(), values.end(), rng);
  std::sort(values.begin(), values.end(),
            [](const Value& a, const Value& b) { return compare_for_sort(a, b, false) < 0; });
  EXPECT_EQ(values, expected);
  EXPECT_EQ(compare_for_sort(Value(), Value(), false), 0);
  EXPECT_EQ(compare_for_sort(Value("ABC"), Value("abc"), false), 0);
  EXPECT_GT(compare_for_sort(Value("ABC"), Value("abc"), true), 0);
}

TEST(Collation, FormulaComparison) {
  EXPECT_EQ(compare_for_formula(Value("张三"), Value("张三")), 0);
  EXPECT_EQ(compare_for_formula(Value("abc"), Value("ABC")), 0);
  EXPECT_LT(compare_for_formula(Value("Z"), Value("阿")), 0);
  EXPECT_LT(compare_for_formula(Value(100), Value("1")), 0);  // numbers before text
  EXPECT_LT(compare_for_formula(Value("zzz"), Value::boolean(false)), 0);
  EXPECT_LT(compare_for_formula(Value::boolean(false), Value::boolean(true)), 0);
  // A blank takes the other side's type.
  EXPECT_EQ(compare_for_formula(Value(), Value(0)), 0);
  EXPECT_EQ(compare_for_formula(Value(""), Value()), 0);
  EXPECT_EQ(compare_for_formula(Value(), Value::boolean(false)), 0);
  EXPECT_LT(compare_for_formula(Value(), Value(1)), 0);
  EXPECT_LT(compare_for_formula(Value(-1), Value()), 0);
  EXPECT_LT(compare_for_formula(Value(), Value("a")), 0);
  EXPECT_EQ(compare_for_formula(Value(), Value()), 0);
  // Numbers as shown to 15 digits.
  EXPECT_EQ(compare_for_formula(Value(0.1 + 0.2), Value(0.3)), 0);
  EXPECT_LT(compare_for_formula(Value(0.3), Value(0.3000001)), 0);
}

std::vector<std::string> chinese_names(std::size_t n) {
  const std::vector<std::string> surnames = {"王", "李", "张", "刘", "陈",   "杨",  "黄", "赵",
                                             "吴", "周", "徐", "孙", "马",   "朱",  "胡", "郭",
                                             "何", "高", "林", "罗", "欧阳", "司马"};
  const std::vector<std::string> given = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军",
                                          "洋", "勇", "艳", "杰", "娟", "涛", "明", "超", "秀",
                                          "英", "华", "慧", "建", "国", "平", "子", "涵", "轩"};
  std::mt19937 rng(12345);
  std::vector<std::string> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::string name = surnames[rng() % surnames.size()];
    std::size_t len = 1 + rng() % 2;
    for (std::size_t k = 0; k < len; ++k) name += given[rng() % given.size()];
    if (rng() % 10 == 0) name += std::to_string(rng() % 20);  // 同名 distinguished by number
    out.push_back(std::move(name));
  }
  return out;
}

TEST(Collation, SortsManyNamesQuicklyAndKeysGiveTheSameOrder) {
  const std::vector<std::string> names = chinese_names(100000);

  auto start = std::chrono::steady_clock::now();
  std::vector<std::string> by_compare = names;
  std::sort(by_compare.begin(), by_compare.end(), [](const std::string& a, const std::string& b) {
    return compare_text(a, b, false) < 0;
  });
  const double compare_seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  start = std::chrono::steady_clock::now();
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(names.size());
  for (const std::string& n : names) keyed.emplace_back(sort_key(n, false), n);
  std::sort(keyed.begin(), keyed.end());
  const double key_seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  for (std::size_t i = 0; i < names.size(); ++i) {
    ASSERT_EQ(compare_text(keyed[i].second, by_compare[i], false), 0) << i;
  }
  for (std::size_t i = 1; i < by_compare.size(); i += 97) {
    ASSERT_LE(compare_text(by_compare[i - 1], by_compare[i], false), 0) << i;
  }
#if defined(__OPTIMIZE__) && !defined(__SANITIZE_ADDRESS__)
  // Only optimised, uninstrumented builds say anything about speed.
  EXPECT_LT(compare_seconds, 1.0);
  EXPECT_LT(key_seconds, 1.0);
#endif
  RecordProperty("compare_ms", static_cast<int>(compare_seconds * 1000));
  RecordProperty("key_ms", static_cast<int>(key_seconds * 1000));
}

TEST(Collation, ThreadsCompareIndependently) {
  const std::vector<std::string> names = chinese_names(3000);
  std::vector<std::vector<std::string>> results(4, names);
  std::vector<std::thread> threads;
  for (auto& r : results) {
    threads.emplace_back([&r] {
      std::sort(r.begin(), r.end(), [](const std::string& a, const std::string& b) {
        return compare_text(a, b, true) < 0;
      });
    });
  }
  for (auto& t : threads) t.join();
  for (const auto& r : results) EXPECT_EQ(r, results[0]);
  EXPECT_LT(compare_text(results[0].front(), results[0].back(), true), 0);
}

}  // namespace
}  // namespace engine
