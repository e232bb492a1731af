#include "template/demo_school.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <random>

#include <fmt/format.h>

#include "template/assistant_template.hpp"
#include "workbook/model.hpp"

namespace tmpl {

namespace {

// Common surnames, the most frequent first (picked with a falling weight).
constexpr const char* kSurnames[] = {
    "王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周", "徐",   "孙",  "马",
    "朱", "胡", "郭", "何", "林", "罗", "高", "郑", "梁", "谢", "宋",   "唐",  "许",
    "韩", "冯", "邓", "曹", "彭", "曾", "肖", "田", "董", "潘", "袁",   "蔡",  "蒋",
    "余", "于", "杜", "叶", "程", "魏", "苏", "吕", "丁", "任", "卢",   "姚",  "沈",
    "钟", "姜", "崔", "谭", "陆", "范", "汪", "廖", "石", "金", "韦",   "贾",  "夏",
    "付", "方", "邹", "熊", "白", "孟", "秦", "邱", "侯", "江", "欧阳", "司马"};

constexpr const char* kGivenChars[] = {
    "伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳", "杰", "娟", "涛",
    "明", "超", "秀", "霞", "平", "刚", "桂", "英", "华", "玉", "兰", "飞", "鹏", "辉", "宇",
    "浩", "轩", "子", "涵", "欣", "怡", "梓", "萱", "雨", "晨", "博", "文", "思", "佳", "嘉",
    "睿", "琪", "瑶", "婷", "俊", "一", "诺", "泽", "铭", "昊", "然", "心", "悦", "可", "馨",
    "天", "翔", "志", "宏", "建", "国", "海", "春", "晓", "雪", "梅", "红", "颖", "蕾", "倩",
    "鑫", "凯", "帆", "航", "宁", "安", "语", "彤", "乐", "阳", "晴", "岚", "琳", "森", "林"};

constexpr std::int32_t kMaxStudentsPerClass = workbook::kClassSheetLastRow - 1;

// Uniform, normal and index draws built on the engine-independent mt19937_64, so a
// seed gives the same school with any standard library.
class Draw {
 public:
  explicit Draw(std::uint64_t seed) : gen_(seed) {}
  double uniform() { return static_cast<double>(gen_() >> 11) * 0x1.0p-53; }
  double normal() {
    const double u1 = 1.0 - uniform(), u2 = uniform();
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2 * std::numbers::pi * u2);
  }
  std::size_t index(std::size_t n) { return static_cast<std::size_t>(uniform() * n) % n; }
  // Falls off with the index: the first entries come up far more often.
  std::size_t weighted(std::size_t n) {
    return static_cast<std::size_t>(std::pow(uniform(), 2.2) * static_cast<double>(n)) % n;
  }

 private:
  std::mt19937_64 gen_;
};

double full_marks(const std::string& subject) {
  return subject == "语文" || subject == "数学" || subject == "英语" ? 150 : 100;
}

std::string make_name(Draw& d) {
  std::string name = kSurnames[d.weighted(std::size(kSurnames))];
  name += kGivenChars[d.index(std::size(kGivenChars))];
  if (d.uniform() < 0.7) name += kGivenChars[d.index(std::size(kGivenChars))];
  return name;
}

double total_of(const DemoStudent& s) {
  double t = 0;
  for (const auto& v : s.scores) t += v.value_or(0);
  return t;
}

// Moves `to`'s last scored subject so that both totals are equal, when the score stays
// within the subject's marks.
void tie_totals(const DemoStudent& from, DemoStudent& to,
                const std::vector<std::string>& subjects) {
  for (std::size_t k = to.scores.size(); k-- > 0;) {
    if (!to.scores[k]) continue;
    const double moved = *to.scores[k] + total_of(from) - total_of(to);
    if (moved >= 0 && moved <= full_marks(subjects[k])) to.scores[k] = moved;
    return;
  }
}

// The student counts of the class list as typed numbers, in both count columns.
void write_counts(host::Sheet& settings, const DemoSchool& school) {
  const auto n_classes = static_cast<std::int32_t>(school.classes.size());
  host::Grid counts{n_classes, 2,
                    std::vector<host::Value>(static_cast<std::size_t>(n_classes) * 2)};
  for (std::int32_t c = 0; c < n_classes; ++c) {
    const auto n = static_cast<std::int32_t>(school.classes[c].students.size());
    counts.at(c, 0) = n;
    counts.at(c, 1) = n;
  }
  if (n_classes > 0)
    settings.set_values({workbook::kClassListRow, 3, workbook::kClassListRow + n_classes - 1, 4},
                        counts);
}

bool class_has(const DemoClass& c, const std::string& name) {
  return std::any_of(c.students.begin(), c.students.end(),
                     [&](const DemoStudent& s) { return s.name == name; });
}

bool has_name(const DemoSchool& school, const std::string& name) {
  return std::any_of(school.classes.begin(), school.classes.end(),
                     [&](const DemoClass& c) { return class_has(c, name); });
}

}  // namespace

std::int64_t DemoSchool::student_count() const {
  std::int64_t n = 0;
  for (const auto& c : classes) n += static_cast<std::int64_t>(c.students.size());
  return n;
}

std::string check_demo_options(const DemoOptions& o) {
  if (o.classes < 1) return "班级数至少为 1。";
  if (o.students < 1 || o.students > kMaxStudentsPerClass)
    return fmt::format("每班人数应在 1 到 {} 之间。", kMaxStudentsPerClass);
  if (o.subjects.empty() || static_cast<std::int32_t>(o.subjects.size()) > workbook::kMaxSubjects)
    return fmt::format("学科数应在 1 到 {} 之间。", workbook::kMaxSubjects);
  for (const auto& s : o.subjects)
    if (s.empty()) return "学科名称不能为空。";
  return "";
}

DemoSchool make_demo_school(const DemoOptions& o) {
  Draw d(o.seed);
  DemoSchool school;
  school.subjects = o.subjects;
  const std::size_t u = o.subjects.size();
  for (std::int32_t c = 0; c < o.classes; ++c) {
    DemoClass cls;
    cls.name = fmt::format("高一({})班", c + 1);
    // Each class is stronger in some subjects and weaker in others.
    std::vector<double> class_level(u);
    const double overall = 0.05 * d.normal();
    for (auto& l : class_level) l = overall + 0.04 * d.normal();
    for (std::int32_t i = 0; i < o.students; ++i) {
      // Names are unique within a class: tracking and history know a student by class
      // and name, and a real school tells its own students apart.
      DemoStudent s{make_name(d), {}};
      while (class_has(cls, s.name)) s.name = make_name(d);
      const double ability = d.normal();
      for (std::size_t k = 0; k < u; ++k) {
        const double marks = full_marks(o.subjects[k]);
        double share = 0.66 + class_level[k] + 0.13 * ability + 0.07 * d.normal();
        share = std::clamp(share, 0.05, 1.0);
        if (d.uniform() < 0.004) {
          s.scores.emplace_back();  // not keyed
        } else {
          s.scores.emplace_back(std::round(share * marks));
        }
      }
      cls.students.push_back(std::move(s));
    }
    school.classes.push_back(std::move(cls));
  }

  // The cases every report must get right.
  auto& first = school.classes.front().students;
  if (first.size() >= 3) tie_totals(first[1], first[2], school.subjects);
  if (school.classes.size() >= 2) {
    auto& second = school.classes[1].students;
    if (!second.empty() && first.size() >= 4 && !class_has(school.classes[1], first[3].name)) {
      second[0].name = first[3].name;  // one name in two classes
      tie_totals(first[3], second.back(), school.subjects);
    }
  }
  auto& last = school.classes.back().students;
  if (last.size() >= 2) {
    for (auto& v : last[last.size() / 2].scores) v.reset();  // absent from every subject
  }
  return school;
}

void fill_assistant(host::Application& app, host::Workbook& book, const DemoSchool& school) {
  AssistantOptions options{school.unit, school.exam, {}, school.subjects};
  for (const DemoClass& c : school.classes) options.classes.push_back(c.name);
  build_assistant(app, book, options);

  const std::string& password = app.settings().protection_password;
  host::Sheet& settings = book.sheet(workbook::kSettingsSheet);
  settings.unprotect(password);
  namespace cell = workbook::cell;
  settings.set_value(cell::kScopeWord.row, cell::kScopeWord.col, school.scope_word);
  // The counts as typed numbers: a class sheet may hold blank lines among its students.
  write_counts(settings, school);
  settings.protect(password, true);

  fill_class_sheets(book, school);
}

NextExam make_next_exam(const DemoSchool& earlier, const NextExamOptions& o) {
  Draw d(o.seed);
  NextExam next{earlier, {}, {}, {}, {}, {}, {}, {}};
  DemoSchool& school = next.school;
  school.exam = o.exam;
  const std::size_t u = school.subjects.size();
  for (DemoClass& cls : school.classes) {
    const double drift = 0.03 * d.normal();  // a class that worked harder, or less
    for (DemoStudent& s : cls.students) {
      // A missing score is drawn around the student's other scores.
      double sum = 0, count = 0;
      for (std::size_t k = 0; k < u; ++k)
        if (s.scores[k]) sum += *s.scores[k] / full_marks(school.subjects[k]), ++count;
      const double usual = count > 0 ? sum / count : 0.6;
      for (std::size_t k = 0; k < u; ++k) {
        const double marks = full_marks(school.subjects[k]);
        const double before = s.scores[k] ? *s.scores[k] / marks : usual;
        const double share = std::clamp(before + drift + 0.06 * d.normal(), 0.05, 1.0);
        if (d.uniform() < 0.004) {
          s.scores[k].reset();
        } else {
          s.scores[k] = std::round(share * marks);
        }
      }
    }
  }

  const auto room = [&](const DemoClass& c) {
    return static_cast<std::int32_t>(c.students.size()) < kMaxStudentsPerClass;
  };
  auto& classes = school.classes;
  // One student moves from the first class to the second, away from the shared names.
  if (classes.size() >= 2 && classes[0].students.size() >= 8 && room(classes[1]) &&
      !class_has(classes[1], classes[0].students[7].name)) {
    auto& from = classes[0].students;
    DemoStudent moved = from[7];
    from.erase(from.begin() + 7);
    next.moved_name = moved.name;
    next.moved_from = classes[0].name;
    next.moved_to = classes[1].name;
    classes[1].students.push_back(std::move(moved));
  }
  // One student leaves the third class (or the last).
  DemoClass& leaving = classes[std::min<std::size_t>(2, classes.size() - 1)];
  if (leaving.students.size() >= 2) {
    next.left_name = leaving.students[1].name;
    next.left_class = leaving.name;
    leaving.students.erase(leaving.students.begin() + 1);
  }
  // A new student joins the last class that has room.
  for (auto it = classes.rbegin(); it != classes.rend(); ++it) {
    if (!room(*it)) continue;
    DemoStudent fresh{make_name(d), {}};
    while (has_name(school, fresh.name)) fresh.name = make_name(d);
    const double ability = d.normal();
    for (std::size_t k = 0; k < u; ++k)
      fresh.scores.emplace_back(
          std::round(std::clamp(0.66 + 0.13 * ability + 0.07 * d.normal(), 0.05, 1.0) *
                     full_marks(school.subjects[k])));
    next.new_name = fresh.name;
    next.new_class = it->name;
    it->students.push_back(std::move(fresh));
    break;
  }
  return next;
}

void fill_exam(host::Application& app, host::Workbook& book, const DemoSchool& school) {
  const std::string& password = app.settings().protection_password;
  host::Sheet& settings = book.sheet(workbook::kSettingsSheet);
  const bool was_protected = settings.is_protected();
  if (was_protected) settings.unprotect(password);
  namespace cell = workbook::cell;
  settings.set_value(cell::kExamName.row, cell::kExamName.col, school.exam);
  write_counts(settings, school);
  if (was_protected) settings.protect(password, true);
  fill_class_sheets(book, school);
}

void fill_class_sheets(host::Workbook& book, const DemoSchool& school) {
  const auto u = static_cast<std::int32_t>(school.subjects.size());
  for (const DemoClass& cls : school.classes) {
    const std::int32_t rows =
        std::max(workbook::kClassSheetLastRow, static_cast<std::int32_t>(cls.students.size()) + 1);
    host::Sheet* sheet = &book.sheet(cls.name);
    host::Grid g{
        rows, 2 + workbook::kMaxSubjects,
        std::vector<host::Value>(static_cast<std::size_t>(rows) * (2 + workbook::kMaxSubjects))};
    g.at(0, 0) = "班级";
    g.at(0, 1) = "姓名";
    for (std::int32_t k = 0; k < u; ++k) g.at(0, 2 + k) = school.subjects[k];
    for (std::int32_t r = 1; r < rows; ++r) g.at(r, 0) = cls.name;
    for (std::size_t i = 0; i < cls.students.size(); ++i) {
      const auto r = static_cast<std::int32_t>(i) + 1;
      if (!cls.students[i].name.empty()) g.at(r, 1) = cls.students[i].name;  // "": a blank line
      for (std::int32_t k = 0; k < u; ++k)
        if (const auto& v = cls.students[i].scores[k]) g.at(r, 2 + k) = *v;
    }
    sheet->set_values({1, 1, rows, 2 + workbook::kMaxSubjects}, g);
  }
}

}  // namespace tmpl

namespace tmpl {

void fill_examinees_and_rooms(host::Workbook& book, const DemoSchool& school,
                              std::int32_t seats_per_room) {
  std::vector<std::array<std::string, 3>> examinees;  // class, code part 2, name
  for (std::size_t c = 0; c < school.classes.size(); ++c)
    for (const DemoStudent& s : school.classes[c].students)
      if (!s.name.empty())
        examinees.push_back({school.classes[c].name, fmt::format("{:02}", c + 1), s.name});
  const auto n = static_cast<std::int32_t>(examinees.size());
  if (n == 0) return;
  host::Sheet& list = book.sheet("考号");
  host::Grid g{n, 5, std::vector<host::Value>(static_cast<std::size_t>(n) * 5)};
  for (std::int32_t i = 0; i < n; ++i) {
    g.at(i, 0) = examinees[i][0];
    g.at(i, 1) = "24";
    g.at(i, 2) = examinees[i][1];
    g.at(i, 4) = examinees[i][2];
  }
  list.set_values({2, 1, n + 1, 5}, g);

  const std::int32_t rooms = (n + seats_per_room - 1) / seats_per_room;
  host::Grid r{rooms, 3, std::vector<host::Value>(static_cast<std::size_t>(rooms) * 3)};
  for (std::int32_t i = 0; i < rooms; ++i) {
    r.at(i, 0) = fmt::format("第{}考室", i + 1);
    r.at(i, 1) = fmt::format("{:02}", i + 1);
    r.at(i, 2) = static_cast<double>(seats_per_room);
  }
  book.sheet("考室").set_values({2, 1, rooms + 1, 3}, r);
}

}  // namespace tmpl
