#include "tracking/duplicate_students.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "host/attach.hpp"
#include "tracking/student_key.hpp"
#include "workbook/class_sheet.hpp"

namespace tracking {

std::string duplicate_students(const host::Grid& who, std::int32_t class_col,
                               std::int32_t name_col) {
  struct Seen {
    std::size_t order;
    std::int32_t count;
    std::string shown;
  };
  std::map<std::string, Seen> seen;
  for (std::int32_t r = 0; r < who.rows; ++r) {
    const host::Value& name = who.at(r, name_col);
    if (workbook::names_nobody(name)) continue;
    auto [it, fresh] =
        seen.try_emplace(student_key(who.at(r, class_col), name), Seen{seen.size(), 0, ""});
    if (fresh) it->second.shown = who.at(r, class_col).as_text() + "：" + name.as_text();
    ++it->second.count;
  }
  std::vector<const Seen*> twice;
  for (const auto& [key, s] : seen)
    if (s.count > 1) twice.push_back(&s);
  std::sort(twice.begin(), twice.end(),
            [](const Seen* a, const Seen* b) { return a->order < b->order; });
  std::string lines;
  for (const Seen* s : twice)
    lines += "\n  " + s->shown + "（" + std::to_string(s->count) + " 人）";
  return lines;
}

std::string duplicate_students_in_store(const host::Grid& records) {
  std::string lines;
  std::set<std::string> told;
  std::int32_t first = 0;
  for (std::int32_t r = 0; r <= records.rows; ++r) {
    const bool parting = r == records.rows ||
                         (records.at(r, 1).is_empty() && workbook::names_nobody(records.at(r, 2)));
    if (!parting) continue;
    host::Grid save{r - first, records.cols, {}};
    save.cells.assign(records.cells.begin() + static_cast<std::ptrdiff_t>(first) * records.cols,
                      records.cells.begin() + static_cast<std::ptrdiff_t>(r) * records.cols);
    const std::string found = duplicate_students(save, 1, 2);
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
