#include "report_util/old_report.hpp"

#include <filesystem>
#include <system_error>

#include "report_util/my_function.hpp"

namespace report_util {

namespace fs = std::filesystem;

std::optional<OldReport> retire_old_report(const std::string& title) {
  const fs::path file = report_file_path(report_folder_path() + "/" + title);
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  OldReport old;
  old.file = file.filename().string();
  const fs::path renamed =
      file.parent_path() / (file.stem().string() + kOldMark + file.extension().string());
  fs::rename(file, renamed, ec);
  if (ec)
    old.reason = file_error_reason(ec);
  else
    old.renamed_to = renamed.filename().string();
  return old;
}

std::string old_report_text(const OldReport& old) {
  if (!old.renamed_to.empty())
    return "上次生成的“" + old.file + "”已改名为“" + old.renamed_to + "”，以免被当作本次的结果。";
  return "上次生成的“" + old.file + "”还在报表文件夹中，但无法改名（" + old.reason +
         "）：它不是本次的结果，请删除。";
}

std::string retire_old_reports(const std::vector<std::string>& titles) {
  std::string out;
  for (const std::string& title : titles)
    if (const std::optional<OldReport> old = retire_old_report(title))
      out.append("\n").append(old_report_text(*old));
  return out;
}

void retire_skipped_reports(host::Application& app, const std::string& why,
                            const std::vector<std::string>& names,
                            const std::vector<std::string>& titles) {
  const std::string old = retire_old_reports(titles);
  if (old.empty()) return;
  std::string listed;
  for (const std::string& n : names) listed += (listed.empty() ? "" : "、") + n;
  app.ui().message_box(why + listed + "。" + old, host::mb::kOkOnly | host::mb::kInformation,
                       kSkippedReportsTitle);
}

}  // namespace report_util
