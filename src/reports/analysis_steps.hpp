#pragma once
// Steps shared by the comprehensive, unit, class and subject analyses: the working
// copy of the analysis template, moving it from one subject to the next, freezing
// rows to values, and putting the assistant workbook back when a run fails.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "host/host.hpp"
#include "workbook/model.hpp"

namespace reports {

inline constexpr const char* kAnalysisTemplateSheet = "综合分析";
inline constexpr const char* kAnalysisCopySheet = "综合分析 (2)";
inline constexpr const char* kAnalysisResultSheet = "report";
inline constexpr const char* kClassAnalysisSheet = "rptclass";
inline constexpr std::int32_t kAnalysisCountColumn = 8;  // H: who sat the subject
inline constexpr std::int32_t kAnalysisFirstRow = 5;     // first class row

// Letters of subject k (1-based, up to 12): its column on the settings sheet (F…Q)
// and its score column on a class sheet (C…N).
std::string settings_subject_letter(std::int32_t k);
std::string score_column_letter(std::int32_t k);

// The subject count of the settings, at most the twelve subjects the letters reach.
std::int32_t analysed_subject_count(workbook::Model& model);

// Every class of the class list has its sheet; otherwise tells the user which one
// is missing and how to mend it, and returns false.
bool class_sheets_present(host::Application& app, workbook::Model& model);

// The analysed subjects have names of their own; otherwise tells the user which name
// is taken twice (one subject's report would replace the other's) and returns false.
bool subject_names_distinct(host::Application& app, workbook::Model& model);

// The working copy of the template, placed before the workbook's third sheet, active.
host::Sheet& copy_analysis_template(host::Workbook& book);

// Moves the working copy's table (A3 to the closing row `n` + 5) from subject k to
// subject k + 1 by replacing its two reference forms.
void retarget(host::Sheet& copy, std::int32_t n, std::int32_t k, const std::string& password);

// Copies `from` of `source` to (row, col) of `dest` and freezes the pasted cells to
// the values the source shows.
void paste_frozen(host::Application& app, host::Sheet& source, const host::Rect& from,
                  host::Sheet& dest, std::int32_t row, std::int32_t col);

// The table of a saved analysis report laid out for print, from its first class row
// down: class names fitted or wrapped, every count and total shown whole, one number
// format per column.
void lay_out_analysis_table(host::Sheet& sheet);

// Working sheets of one run: on failure (destroyed without done()) the sheets this
// run created are deleted, the template is protected again and screen updating is
// switched back on, so the next run starts clean.
class AnalysisRun {
 public:
  AnalysisRun(host::Application& app, host::Workbook& book);
  ~AnalysisRun();
  AnalysisRun(const AnalysisRun&) = delete;
  AnalysisRun& operator=(const AnalysisRun&) = delete;

  // Adds a sheet named `name` before the active one and makes it active.
  host::Sheet& add_sheet(const std::string& name);
  host::Sheet& copy_template();
  // Deletes the named working sheets this run made, with alerts off.
  void remove(std::initializer_list<const char*> names);
  // A report workbook open during the run: closed unsaved if the run fails.
  void adopt(host::Workbook& report) { open_.push_back(&report); }
  void release(host::Workbook& report) { std::erase(open_, &report); }
  void done() { done_ = true; }

 private:
  host::Application& app_;
  host::Workbook& book_;
  std::vector<std::string> created_;
  std::vector<host::Workbook*> open_;
  bool done_ = false;
};

}  // namespace reports
