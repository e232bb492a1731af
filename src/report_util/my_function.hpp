#pragma once
// The steps every report shares. Each method attaches to the host itself and works
// on the active sheet, selection or workbook as it stands when called. Integer
// arguments are 16-bit and passed by reference; results are variants.

#include <cstdint>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "host/host.hpp"
#include "host/value.hpp"

namespace host {
class Application;
}  // namespace host

namespace report_util {

inline constexpr const char* kProductName = "岚舟成绩分析助手";
// The report folder's name while the exam name (settings G5) is blank.
inline constexpr const char* kUnnamedExamFolder = "未命名考试";

// User text (an exam, unit, class or subject name, a title) made into one file-name
// component: path separators, reserved and control characters are dropped, leading
// dots and surrounding spaces trimmed, the length bounded. May return "".
std::string path_component(const std::string& text);
// The report folder of the active workbook, without the trailing separator and
// without creating it: beside the workbook, named by the cleaned exam name, or
// kUnnamedExamFolder when nothing of that name is left ("", spaces, ".", "..").
std::string report_folder(host::Application& app);
// A report's file name (without extension) from its title: cleaned as path_component
// does; a title too long for a file name loses from its shared part (`shared`: the
// unit and exam names every report of a run begins with) first, so that what tells
// the reports apart (class, subject, kind) stays.
std::string report_file_component(const std::string& title, const std::vector<std::string>& shared);
// `path` with ".xlsx" appended unless it already ends so (any letter case).
std::string with_workbook_extension(const std::string& path);

// The file ReportSaveAs(reportname) writes, with its extension.
std::string report_file_path(const std::string& reportname);
// The active workbook's report folder, without the trailing separator; not created.
std::string report_folder_path();
// Why a file or folder operation failed, in users' words.
std::string file_error_reason(const std::error_code& ec);

class MyFunction {
 public:
  // Row of the last used cell of the active sheet (the selection moves there).
  host::Variant TotalRow();
  // Bottom-most row, at or above the last used row, whose cell in `column` is not empty.
  host::Variant TotalNumber(std::int16_t& column);
  // Deletes, from the last used row up to `row`, every row whose `column` cell is empty.
  host::Variant DelEmptyRow(std::int16_t& column, std::int16_t& row);
  // Standard font and alignment on all cells of the active sheet.
  host::Variant FontHVcenter();
  // Standard table lines on the current selection.
  host::Variant TableLine();
  // The report folder (created when missing), ending in the path separator.
  host::Variant MyPreDir();
  // Standard page set-up of the active sheet.
  host::Variant PageSet();
  // Copies the active sheet into a new workbook and saves it as `reportname`; the new
  // workbook stays open and active. Two different report names that come out as one
  // file name (long or cleaned names) are refused before the second is written, so no
  // report of a run silently replaces another.
  host::Variant ReportSaveAs(std::string& reportname);

 private:
  std::map<std::string, std::string> saved_;  // file written -> the report name asked for
};

}  // namespace report_util
