#pragma once
// A report file that an earlier run left in the report folder and this run does not
// write again (nobody reached the first line, a subject without scores): renamed with
// 旧, so that it cannot pass for this run's result.

#include <optional>
#include <string>
#include <vector>

#include "host/host.hpp"

namespace report_util {

struct OldReport {
  std::string file;        // its file name
  std::string renamed_to;  // the name it has now; "" when it could not be renamed
  std::string reason;      // why not
};

// `title` is the report's name inside the report folder, as the report would be saved
// (the folder, then the title, given to ReportSaveAs). When the folder holds that
// report's file, renames it to the same name followed by "（旧）", replacing an older
// file of that name. nullopt when there is no such file.
std::optional<OldReport> retire_old_report(const std::string& title);

// What became of the file, in one sentence for the user.
std::string old_report_text(const OldReport& old);

// retire_old_report for each title in turn: the sentences for the files there were,
// each on a line of its own ("" when there were none).
std::string retire_old_reports(const std::vector<std::string>& titles);

// For the reports a run leaves out (`titles`, as retire_old_report takes them):
// retires their earlier files and, when there were any, tells the user in one message
// which were not made (`why` followed by `names`, the classes or subjects they are
// for) and what became of those files.
void retire_skipped_reports(host::Application& app, const std::string& why,
                            const std::vector<std::string>& names,
                            const std::vector<std::string>& titles);

inline constexpr const char* kOldMark = "（旧）";
inline constexpr const char* kSkippedReportsTitle = "未生成的报表";

}  // namespace report_util
