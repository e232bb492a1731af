#pragma once
// A small school for the top-student reports, and the bands worked out from its raw
// scores without the engine: total = sum of the numeric scores, rank = 1 + the number
// of higher totals, band = the first limit the student reaches.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/school_fixture.hpp"

namespace better_test {

namespace fs = std::filesystem;
using testing_support::make_class;
using V = std::vector<std::string>;

struct RawStudent {
  std::string cls, name;
  testing_support::Scores scores;
  double total() const {
    double t = 0;
    for (const auto& s : scores) t += s.value_or(0);
    return t;
  }
};

// Listed against pinyin order (er 二, san 三, si 四, yi 一). Totals: 王五 195, 李四 and
// 张三 170 (a tie), 赵六 150 and 孙八 90 exactly on lines used below, 钱七 149, 吴十
// 89, 周九 60, 郑一 50; 二班 has a blank line; 四班 is never among the best.
inline std::vector<RawStudent> raw_students() {
  return {
      {"一班", "王五", {{100}, {95}}}, {"一班", "赵六", {{75}, {75}}},
      {"一班", "钱七", {{80}, {69}}},  {"二班", "张三", {{90}, {80}}},
      {"二班", "", {{}, {}}},          {"二班", "李四", {{85}, {85}}},
      {"二班", "周九", {{60}, {}}},    {"三班", "孙八", {{50}, {40}}},
      {"三班", "吴十", {{45}, {44}}},  {"四班", "郑一", {{30}, {20}}},
  };
}

inline tmpl::DemoSchool school_of(const std::vector<RawStudent>& raw,
                                  std::vector<std::string> subjects = {"语文", "数学"}) {
  tmpl::DemoSchool s;
  s.unit = "青山中学";
  s.exam = "期中";
  s.scope_word = "校";
  s.subjects = std::move(subjects);
  for (const RawStudent& r : raw) {
    auto it = std::find_if(s.classes.begin(), s.classes.end(),
                           [&](const tmpl::DemoClass& c) { return c.name == r.cls; });
    if (it == s.classes.end()) {
      s.classes.push_back({r.cls, {}});
      it = s.classes.end() - 1;
    }
    it->students.push_back({r.name, r.scores});
  }
  return s;
}

struct Standard {
  std::string kind;                 // E9
  std::vector<host::Value> limits;  // F9 onwards
};

// The band (0-based limit index) of every named student, or nullopt.
inline std::map<std::string, std::size_t> expected_bands(const std::vector<RawStudent>& raw,
                                                         const Standard& st) {
  std::vector<double> limits;
  for (const host::Value& v : st.limits) {
    if (v.is_empty_cell()) break;
    limits.push_back(v.number());
  }
  std::map<std::string, std::size_t> out;
  for (const RawStudent& s : raw) {
    if (s.name.empty()) continue;
    const double rank =
        1 + static_cast<double>(std::count_if(raw.begin(), raw.end(), [&](const RawStudent& o) {
          return o.total() > s.total();
        }));
    for (std::size_t i = 0; i < limits.size(); ++i) {
      const bool in = st.kind == "总分" ? s.total() >= limits[i] : rank <= limits[i];
      if (in) {
        out[s.name] = i;
        break;
      }
    }
  }
  return out;
}

// Half away from zero, as the spreadsheet's ROUND does for these small figures.
inline double round0(double x) {
  return std::round(x);
}

class BetterTest : public testing_support::SchoolTest {
 protected:
  void open_with(const std::vector<RawStudent>& raw, const Standard& st,
                 std::vector<std::string> subjects = {"语文", "数学"}) {
    open_school(school_of(raw, std::move(subjects)), true);
    set_standard(st);
  }
  void set_standard(const Standard& st) {
    set_setting(9, 5, st.kind);
    for (std::int32_t c = 6; c <= 17; ++c) set_setting(9, c, host::Value());
    for (std::size_t i = 0; i < st.limits.size(); ++i)
      set_setting(9, 6 + static_cast<std::int32_t>(i), st.limits[i]);
  }
  fs::path folder() const { return dir_ / "期中"; }
  V files() const { return testing_support::file_names(folder()); }
  V sheet_names() {
    V out;
    for (std::int32_t i = 1; i <= book_->sheet_count(); ++i) out.push_back(book_->sheet(i).name());
    return out;
  }
  host::Sheet& read_back(const std::string& file) {
    return host_.open((folder() / file).string()).sheet(1);
  }
};

}  // namespace better_test
