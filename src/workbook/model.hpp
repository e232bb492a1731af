#pragma once
// The assistant workbook as the commands know it: the settings sheet cell by cell,
// the class and subject lists, the class sheets and the protection convention.

#include <cstdint>
#include <string>
#include <vector>

#include "host/host.hpp"

namespace workbook {

inline constexpr const char* kSettingsSheet = "设置";
inline constexpr std::int32_t kClassListRow = 21;  // first class in A21
inline constexpr std::int32_t kSubjectRow = 20;    // subjects from F20
inline constexpr std::int32_t kSubjectColumn = 6;  // F
inline constexpr std::int32_t kMaxSubjects = 12;
inline constexpr std::int32_t kClassSheetLastRow = 100;

// Settings cells.
namespace cell {
struct Pos {
  std::int32_t row, col;
};
inline constexpr Pos kScopeWord{2, 5};        // E2
inline constexpr Pos kSavedSheetCount{2, 8};  // H2
inline constexpr Pos kUnitName{5, 3};         // C5
inline constexpr Pos kExamName{5, 7};         // G5
inline constexpr Pos kClassCount{9, 2};       // B9
inline constexpr Pos kSubjectCount{9, 3};     // C9
inline constexpr Pos kLimitKind{9, 5};        // E9
}  // namespace cell

// Report columns of the one-button (class count + 24) and print (class count + 25) rows.
enum class ReportColumn : std::int32_t {
  GradeList = 2,
  Better = 3,
  School = 4,
  Subject = 5,
  ClassAnalysis = 6,
  Track = 7,
  BtrContrast = 8,
  StuGradeBar = 9,
  StuHistory = 10
};

// Access to the active workbook of the running host. Every call reads the cells
// afresh: nothing is cached between commands.
// The refusal of a workbook without the settings sheet, naming the workbook.
std::string not_assistant_text(const std::string& book_name);

class Model {
 public:
  explicit Model(host::Application& app);

  host::Application& app() { return app_; }
  host::Workbook& book();
  host::Sheet& settings();  // HostError when the workbook has no settings sheet

  host::Value setting(std::int32_t row, std::int32_t col);
  host::Value setting(cell::Pos p) { return setting(p.row, p.col); }
  // The cell as text; a text of nothing but spaces (a unit or exam name typed as
  // spaces) is no text, so every command treats it as blank.
  std::string setting_text(cell::Pos p);
  // B9 and C9 as whole numbers, as stored.
  std::int32_t class_count();
  std::int32_t subject_count();
  // Class list A21..A(20+B9) and subject list F20.. (the first subject-count cells).
  std::vector<std::string> class_names();
  std::vector<std::string> subject_names();
  // The sheet of a class by its name; HostError when missing.
  host::Sheet& class_sheet(const std::string& name);
  // The automatic-print (or one-button) switch of a report: "是" selects it.
  bool print_switch(ReportColumn column);
  bool one_button_switch(ReportColumn column);

  const std::string& password() const;
  // Writes to the settings sheet enclosed by unprotect/protect with the password.
  void write_settings(std::int32_t row, std::int32_t col, const host::Value& v);
  void unprotect(host::Sheet& s);
  void protect(host::Sheet& s);  // password, drawing objects protected

 private:
  host::Application& app_;
};

}  // namespace workbook
