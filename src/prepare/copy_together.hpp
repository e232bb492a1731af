#pragma once
// The all-student table: every class sheet's students gathered into the working
// sheet `classes` with total, average and unit-wide rank.

#include <cstdint>
#include <initializer_list>

#include "host/host.hpp"
#include "workbook/model.hpp"

namespace prepare {

inline constexpr const char* kAllStudentSheet = "classes";
inline constexpr std::int32_t kAllStudentHeadingRow = 2;
inline constexpr std::int32_t kAllStudentFirstRow = 3;

class clsCopyTogether {
 public:
  // Builds `classes` and leaves it active with all cells selected. When no student
  // is collected the user is told and nothing is left behind.
  void copytogether();

  // The same, for the commands that go on with the table: false when there was no
  // student (the message has been shown, `classes` removed, the settings sheet
  // active), so the caller ends normally.
  bool collect();
};

// False when collect() would find no student (no class sheet holds a named row within
// its count), in which case the user has been told once, as collect() tells it. For a
// command that runs many reports and must stop before the first.
bool require_students(host::Application& app);

// While one lives (on the command's thread), the all-student table is built once: the
// first collect() that finds students keeps a hidden copy of its table, and later ones
// give `classes` as that copy, as long as the class sheets are left as they were (the
// one-button analysis runs its single reports inside one). The copy goes with it.
class SharedStudentTable {
 public:
  explicit SharedStudentTable(host::Application& app);
  ~SharedStudentTable();
  SharedStudentTable(const SharedStudentTable&) = delete;
  SharedStudentTable& operator=(const SharedStudentTable&) = delete;

 private:
  friend class clsCopyTogether;
  host::Application& app_;
  SharedStudentTable* outer_;
  bool kept_ = false;
};

// The opening of a report command: collect() with screen updating off. On false
// screen updating is back on and the caller just returns.
bool collect_with_screen_off(host::Application& app);

// The close of a report command: the working sheets go, the settings sheet is active
// again and screen updating is back on.
void end_report_run(host::Application& app, workbook::Model& model,
                    std::initializer_list<const char*> working_sheets);

}  // namespace prepare
