#include "tracking/duplicate_students.hpp"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <vector>

#include "host/attach.hpp"
#include "tracking/student_key.hpp"
#include "workbook/class_sheet.hpp"

namespace tracking {

namespace {

// duplicate_students over rows [first, end) of `who`. Only a student met twice is
// shown, so the lines are made for those alone.
std::string duplicates_in_rows(const host::Grid& who, std::int32_t first, std::int32_t end,
                               std::int32_t class_col, std::int32_t name_col) {
  struct Seen {
    std::int32_t first_row;
    std::int32_t count;
  };
  std::unordered_map<std::string, Seen> seen;
  seen.reserve(static_cast<std::size_t>(std::max(end - first, 0)));
  std::vector<const Seen*> twice;
  for (std::int32_t r = first; r < end; ++r) {
    const host::Value& name = who.at(r, name_col);
    if (workbook::names_nobody(name)) continue;
    auto [it, fresh] = seen.try_emplace(student_key(who.at(r, class_col), name), Seen{r, 0});
    if (++it->second.count == 2) twice.push_back(&it->second);
  }
  std::sort(twice.begin(), twice.end(),
            [](const Seen* a, const Seen* b) { return a->first_row < b->first_row; });
  std::string lines;
  for (const Seen* s : twice)
    lines += "\n  " + who.at(s->first_row, class_col).as_text() + "：" +
             who.at(s->first_row, name_col).as_text() + "（" + std::to_string(s->count) + " 人）";
  return lines;
}

}  // namespace

std::string duplicate_students(const host::Grid& who, std::int32_t class_col,
                               std::int32_t name_col) {
  return duplicates_in_rows(who, 0, who.rows, class_col, name_col);
}

std::string duplicate_students_in_store(const host::Grid& records) {
  std::string lines;
  std::set<std::string> told;
  std::int32_t first = 0;
  for (std::int32_t r = 0; r <= records.rows; ++r) {
    const bool parting = r == records.rows ||
                         (records.at(r, 1).is_empty() && workbook::names_nobody(records.at(r, 2)));
    if (!parting) continue;
    const std::string found = duplicates_in_rows(records, first, r, 1, 2);
    for (std::size_t at = 0; at < found.size();) {
      const std::size_t next = std::min(found.find('\n', at + 1), found.size());
      const std::string line = found.substr(at, next - at);
      if (told.insert(line).second) lines += line;
      at = next;
    }
    first = r + 1;
  }
  return lines;
}

void tell_duplicate_students(host::Application& app, const std::string& lines) {
  if (lines.empty()) return;
  const std::string note =
      "以下学生同班同名。成绩跟踪、上次成绩表和历次成绩都按“班级＋姓名”认人，分不清他们，"
      "他们的成绩会被当作同一个人的：" +
      lines + "\n请在他们的姓名中加以区别（如 罗雨A、罗雨B），并在以后每次考试中写法一致。";
  if (host::first_in_item(note))
    app.ui().message_box(note, host::mb::kOkOnly | host::mb::kExclamation, "同名学生");
}

void tell_duplicate_students(host::Application& app, host::Sheet& table, std::int32_t first_row) {
  const std::int32_t last = table.used_range().bottom;
  if (last < first_row) return;
  tell_duplicate_students(app, duplicate_students(table.values({first_row, 2, last, 3}), 0, 1));
}

}  // namespace tracking
