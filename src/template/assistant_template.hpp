#pragma once
// The built-in assistant workbook: the settings sheet with its whole cell map, one
// class sheet per class, the examinee and room lists, the history store and the
// comprehensive analysis template. Built through the host interface only, so that
// tests make their fixtures the same way the command line does.

#include <string>
#include <vector>

#include "host/host.hpp"

namespace tmpl {

inline constexpr const char* kAnalysisSheet = "综合分析";
inline constexpr const char* kExamineeSheet = "考号";
inline constexpr const char* kRoomSheet = "考室";
inline constexpr const char* kHistorySheet = "historygrade";

// Per-subject score lines on the settings sheet, rows 12 to 15 of F:Q.
inline constexpr std::int32_t kFullMarkRow = 12;
inline constexpr std::int32_t kExcellentRow = 13;
inline constexpr std::int32_t kPassRow = 14;
inline constexpr std::int32_t kLowRow = 15;

// The command buttons of the settings sheet: workbook/settings_buttons.hpp.

struct AssistantOptions {
  std::string unit;
  std::string exam;
  std::vector<std::string> classes;   // empty: three classes 高一(1)班 …
  std::vector<std::string> subjects;  // empty: 语文, 数学, 英语
};

// "高一(1)班" … "高一(n)班".
std::vector<std::string> default_class_names(int count);
std::vector<std::string> default_subjects();

// Why the options cannot make a workbook (a class name that cannot name a sheet, a
// duplicate, too many subjects, …); "" when they can.
std::string check_options(const AssistantOptions& options);

// Turns `book` (any workbook; its sheets are replaced) into a complete assistant
// workbook. HostError when the options are refused (see check_options).
void build_assistant(host::Application& app, host::Workbook& book, AssistantOptions options);

}  // namespace tmpl
