#pragma once
// A small school for the analysis tests, and helpers to read what the analyses wrote.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fileio/zip_archive.hpp"
#include "support/school_fixture.hpp"

namespace analysis_test {

namespace fs = std::filesystem;
using testing_support::make_class;

// Class list order 一班, 二班, 三班; pinyin order 二班, 三班, 一班. 二班 has no 物理
// results at all, and one of its students missed 语文.
inline tmpl::DemoSchool small_school() {
  tmpl::DemoSchool s;
  s.unit = "青山中学";
  s.exam = "期中";
  s.scope_word = "校";
  s.subjects = {"语文", "物理"};
  s.classes = {
      make_class("一班", {{"王一", {{130}, {90}}}, {"李二", {{95}, {61}}}, {"张三", {{58}, {39}}}}),
      make_class("二班", {{"赵四", {{100}, {}}}, {"钱五", {{88}, {}}}, {"孙六", {{}, {}}}}),
      make_class("三班", {{"周七", {{128}, {85}}}, {"吴八", {{60}, {40}}}}),
  };
  return s;
}

class AnalysisTest : public testing_support::SchoolTest {
 protected:
  fs::path folder() const { return dir_ / "期中"; }
  static std::string title() { return "青山中学期中成绩综合分析表"; }
  fs::path report_file(const std::string& suffix = "") const {
    return folder() / (title() + (suffix.empty() ? "" : "（" + suffix + "）") + ".xlsx");
  }
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    if (fs::exists(folder()))
      for (auto& e : fs::directory_iterator(folder())) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  host::Sheet& read_back(const fs::path& p) { return host_.open(p.string()).sheet(1); }
  // File names of the print requests made since `from`.
  std::vector<std::string> printed_since(std::size_t from) {
    std::vector<std::string> out;
    for (std::size_t i = from; i < host_.print_requests().size(); ++i)
      out.push_back(fs::path(host_.print_requests()[i].first).filename().string());
    return out;
  }
  // The first chart part of a saved workbook ("" when it has none).
  static std::string chart_xml(const fs::path& p) {
    auto zip = fileio::ZipReader::open_file(p.string());
    return zip->has("xl/charts/chart1.xml") ? zip->read("xl/charts/chart1.xml") : "";
  }
  static bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }
  bool has_formula(host::Sheet& s) {
    const host::Rect u = s.used_range();
    for (std::int32_t r = u.top; r <= u.bottom; ++r)
      for (std::int32_t c = u.left; c <= u.right; ++c)
        if (s.formula_a1(r, c)) return true;
    return false;
  }
};

}  // namespace analysis_test
