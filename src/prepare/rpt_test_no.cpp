#include "prepare/rpt_test_no.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "host/attach.hpp"
#include "prepare/seating.hpp"
#include "report_util/my_function.hpp"
#include "report_util/page_fit.hpp"
#include "workbook/class_sheet.hpp"
#include "workbook/model.hpp"

namespace prepare {

namespace {

constexpr std::int32_t kFirstRoomRow = 2;
constexpr std::int32_t kLastRoomRow = 101;
constexpr std::int32_t kSeatNumberDigits = 4;

constexpr const char* kReplaceText =
    "程序检测到“成绩表”已经存在，重新生成考号前需要删除它。单击【是】将生成新的考号，"
    "单击【否】将退出。";
constexpr const char* kReplaceTitle = "删除提示";
constexpr const char* kNoExamineeText = "请按要求先输入考生信息，才能生成考号。";
constexpr const char* kNoExamineeTitle = "没有学生";
constexpr const char* kSavedTitle = "报表保存位置";
constexpr const char* kSaveNowText =
    "如果你要使用“成绩导入”功能，请现在保存本助手，以保留此处的“成绩表”。";
constexpr const char* kSaveNowTitle = "重要提示";

constexpr const char* kCrossReference = "考生考号考室对照表";
constexpr const char* kEntryForm = "成绩登记表";
constexpr const char* kDeskLabels = "考号座签";

// Columns of the examinee list.
enum ExamineeColumn : std::int32_t { kClass = 0, kCode1 = 1, kCode2 = 2, kNumber = 3, kName = 4 };
constexpr std::int32_t kExamineeColumns = 5;

struct Seat {
  std::string room_name, room_code;
};

double points_from_cm(double cm) {
  return cm / 2.54 * 72;
}

// The last row at or above the used area whose name cell (E) is not empty; 1 when
// there is none below the headings.
std::int32_t last_examinee_row(host::Sheet& s) {
  const std::int32_t bottom = s.last_cell().first;
  if (bottom < 2) return 1;
  const host::Grid names = s.values({2, kName + 1, bottom, kName + 1});
  for (std::int32_t r = names.rows - 1; r >= 0; --r)
    if (!workbook::names_nobody(names.at(r, 0))) return r + 2;
  return 1;
}

// The subject names of settings row 20 from F20 up to the first empty cell.
std::vector<host::Value> subject_headings(host::Sheet& settings) {
  std::vector<host::Value> out;
  const std::int32_t right = settings.used_range().right;
  if (right < workbook::kSubjectColumn) return out;
  const host::Grid row = settings.values(
      {workbook::kSubjectRow, workbook::kSubjectColumn, workbook::kSubjectRow, right});
  for (std::int32_t c = 0; c < row.cols && !row.at(0, c).is_empty_cell(); ++c)
    out.push_back(row.at(0, c));
  return out;
}

// The first `needed` seats of the listed rooms, room by room in list order. A room
// whose seat count is not above 0 has none; `total` gets every listed seat.
std::vector<Seat> seats_of_rooms(host::Sheet& rooms, std::size_t needed, double& total) {
  const host::Grid g = rooms.values({kFirstRoomRow, 1, kLastRoomRow, 3});
  std::vector<Seat> seats;
  seats.reserve(needed);
  total = 0;
  for (std::int32_t r = 0; r < g.rows; ++r) {
    const double count = std::floor(g.at(r, 2).as_number());
    if (!(count > 0)) continue;
    total += count;
    const std::string name = g.at(r, 0).as_text();
    const std::string code = g.at(r, 1).as_text();
    for (double t = 0; t < count && seats.size() < needed; ++t) seats.push_back({name, code});
  }
  return seats;
}

std::string seat_number(std::size_t seat) {
  return fmt::format("{:0{}}", seat, kSeatNumberDigits);
}

std::string class_key(const host::Value& v) {
  return v.is_empty_cell() ? std::string() : v.as_text();
}

std::string pairs_sentence(std::int64_t pairs, const std::vector<std::string>& classes) {
  std::string text = fmt::format("座位相邻的同班考生：{} 对。", pairs);
  if (pairs == 0) return text;
  // Only a class holding more than half of the examinees leaves pairs behind.
  std::vector<std::string> sorted = classes;
  std::sort(sorted.begin(), sorted.end());
  std::string largest;
  std::size_t best = 0;
  for (std::size_t i = 0; i < sorted.size();) {
    std::size_t j = i;
    while (j < sorted.size() && sorted[j] == sorted[i]) ++j;
    if (j - i > best) best = j - i, largest = sorted[i];
    i = j;
  }
  const std::string who = largest.empty() ? "未填班级的考生" : "“" + largest + "”的考生";
  return text + "（" + who + "超过考生总数的一半，无法全部错开，这已是最少的对数。）";
}

// The desk labels: every exam number in a cell of one table, large, in four text
// columns per page, with lines between the labels for cutting.
// The largest label size, in half points up to 22 pt, at which the longest exam number
// of the run fits `room` points on one line: digits and letters in Arial (0.556 em; its
// metric twin Liberation Sans stands in where Arial is missing), Chinese characters in
// 黑体 (one em), with a little room for the programs' rounding.
double label_font_size(const std::vector<std::string>& numbers, double room) {
  constexpr double kLargest = 22, kSmallest = 8;
  constexpr double kLatinEm = 0.556, kWideEm = 1.0, kSlack = 0.95;
  double widest = 0;  // in em
  for (const std::string& n : numbers) {
    double em = 0;
    for (unsigned char c : n) {
      if ((c & 0xC0) == 0x80) continue;
      em += c >= 0xE0 ? kWideEm : kLatinEm;
    }
    widest = std::max(widest, em);
  }
  if (widest <= 0) return kLargest;
  return std::clamp(std::floor(2 * room * kSlack / widest) / 2, kSmallest, kLargest);
}

host::LabelDocument desk_labels(const std::vector<std::string>& numbers) {
  host::LabelDocument doc;
  doc.cells.reserve(numbers.size());
  for (const auto& n : numbers) doc.cells.push_back({n});
  doc.font_name = "黑体";
  doc.latin_font_name = "Arial";
  doc.bold = true;
  doc.margin_left = doc.margin_right = doc.margin_top = doc.margin_bottom = points_from_cm(1.2);
  // Four columns of 4.28 cm with 0.49 cm between them fill the A4 text width.
  doc.columns = 4;
  doc.column_spacing = points_from_cm(0.49);
  // A label's text stands inside its cell's margins (0.19 cm each side).
  constexpr double kA4Width = 595.3, kCellMargins = 2 * 5.4;
  const double text_width = kA4Width - doc.margin_left - doc.margin_right;
  const double column = (text_width - doc.column_spacing * (doc.columns - 1)) / doc.columns;
  doc.font_size = label_font_size(numbers, column - kCellMargins);
  const host::LabelBorder line{host::BorderStyle::Single, 4, "000000"};
  doc.left = doc.right = doc.top = doc.bottom = doc.inside_horizontal = line;
  return doc;
}

// The printed lists keep every exam number and name whole in a program that draws the
// fonts wider than their fitted columns (digits of a substitute for 宋体 take about a
// third more room): such a cell shrinks its text instead of cutting its last digits.
void shrink_to_fit(host::Sheet& sheet) {
  host::AlignmentChange shrink;
  shrink.shrink_to_fit = true;
  sheet.set_alignment(sheet.used_range(), shrink);
}

// The lists' page: the standard set-up in portrait, the file's name as the title in
// the header, the heading row on every page and the cells' grid printed.
void list_page(report_util::MyFunction& util, host::Sheet& sheet) {
  util.PageSet();
  host::PageSetup page = sheet.page_setup();
  page.orientation = host::Orientation::Portrait;
  page.center_header = "&\"宋体,加粗\"&16&F";
  page.print_title_rows = "$1:$1";
  page.print_gridlines = true;
  sheet.set_page_setup(page);
}

}  // namespace

void clsRptTestNo::TestNo() {
  host::Application& app = host::attach();
  workbook::Model model(app);
  host::Workbook& book = model.book();
  host::Sheet& settings = model.settings();
  host::Sheet& examinees = book.sheet(kExamineeSheet);
  host::Sheet& rooms = book.sheet(kRoomSheet);
  app.set_screen_updating(false);
  auto tell = [&](const std::string& text, int icon, const std::string& title) {
    app.ui().message_box(text, host::mb::kOkOnly | icon, title);
  };

  // Everything is checked before anything changes.
  examinees.select();
  const std::int32_t last = last_examinee_row(examinees);
  if (last == 1) {
    app.set_screen_updating(true);
    tell(kNoExamineeText, host::mb::kInformation, kNoExamineeTitle);
    return;
  }
  // A row without a name is no examinee, wherever it stands in the list.
  const host::Grid list = examinees.values({2, 1, last, kExamineeColumns});
  std::vector<std::int32_t> named;  // rows of `list` that hold an examinee
  for (std::int32_t r = 0; r < list.rows; ++r)
    if (!workbook::names_nobody(list.at(r, kName))) named.push_back(r);
  const std::size_t count = named.size();
  double listed_seats = 0;
  const std::vector<Seat> seats = seats_of_rooms(rooms, count, listed_seats);
  if (seats.size() < count) {
    app.set_screen_updating(true);
    tell(fmt::format("“考室”表第 2 至 101 行列出的考室共有 {} 个座位，少于“考号”表中的 {} "
                     "名考生，无法生成考号。请增加考室或座位数后再生成考号。",
                     static_cast<long long>(listed_seats), count),
         host::mb::kExclamation, "座位不足");
    return;
  }

  if (host::Sheet* old = book.find_sheet(kMasterGradeSheet)) {
    const host::Answer a = app.ui().message_box(
        kReplaceText, host::mb::kYesNo | host::mb::kExclamation, kReplaceTitle);
    if (a != host::Answer::Yes) {
      app.set_screen_updating(true);
      return;
    }
    const bool alerts = app.display_alerts();
    app.set_display_alerts(false);
    old->remove();
    app.set_display_alerts(alerts);
  }

  const std::vector<host::Value> subjects = subject_headings(settings);
  std::vector<std::string> classes;
  classes.reserve(count);
  for (std::int32_t r : named) classes.push_back(class_key(list.at(r, kClass)));
  const Seating seating = seat_examinees(classes, [&app] { return app.random(); });

  // The new sheet starts as a copy of the list, so it keeps its headings and formats;
  // the heading notes stay with the list.
  examinees.copy(host::Rect::all());
  examinees.select_range(host::Rect::cell(2, 4));
  host::Sheet& grades = book.add_sheet_after(examinees);
  grades.set_name(kMasterGradeSheet);
  grades.paste(1, 1);
  app.clear_cut_copy_mode();
  for (std::int32_t c : {1, 2, 4}) grades.clear_comments(host::Rect::cell(1, c));
  grades.clear_contents({1, kExamineeColumns + 1, host::kMaxRows, host::kMaxCols});
  grades.clear_contents({2, 1, host::kMaxRows, kExamineeColumns});
  grades.clear_comments({2, 1, host::kMaxRows, host::kMaxCols});

  // Seating order, rooms and exam numbers: A class, B room, C code part 1, D code part
  // 2, E exam number, F name.
  const auto seated_rows = static_cast<std::int32_t>(count);
  host::Grid seated{seated_rows, kExamineeColumns + 1, {}};
  seated.cells.resize(static_cast<std::size_t>(seated.rows) * seated.cols);
  std::vector<std::string> numbers;
  numbers.reserve(count);
  for (std::size_t k = 0; k < seating.order.size(); ++k) {
    const std::int32_t row = named[seating.order[k]];
    const auto at = static_cast<std::int32_t>(k);
    const std::string number = list.at(row, kCode1).as_text() + list.at(row, kCode2).as_text() +
                               seats[k].room_code + seat_number(k + 1);
    numbers.push_back(number);
    seated.at(at, 0) = list.at(row, kClass);
    seated.at(at, 1) = host::Value(seats[k].room_name);
    seated.at(at, 2) = list.at(row, kCode1);
    seated.at(at, 3) = list.at(row, kCode2);
    seated.at(at, 4) = host::Value(number);
    seated.at(at, 5) = list.at(row, kName);
  }
  // The room column takes the formats of the class column on its left, as a column
  // inserted in a spreadsheet does, so that its heading looks like the others.
  grades.insert(host::Rect::columns(2, 2), host::Shift::Right);
  grades.copy(host::Rect::columns(1, 1));
  grades.paste(1, 2, host::PasteKind::Formats);
  app.clear_cut_copy_mode();
  grades.set_value(1, 2, "考室");
  grades.set_number_format({2, 5, seated_rows + 1, 5}, "G/通用格式");
  grades.set_values({2, 1, seated_rows + 1, kExamineeColumns + 1}, seated);

  report_util::MyFunction util;
  const std::string folder = util.MyPreDir().to_text();
  const std::string prefix =
      model.setting_text(workbook::cell::kUnitName) + model.setting_text(workbook::cell::kExamName);

  // The cross-reference: A code part 1, B class, C room, D exam number, E name.
  {
    std::string name = folder + prefix + kCrossReference;
    util.ReportSaveAs(name);
    host::Workbook& report = app.active_workbook();
    host::Sheet& sheet = report.active_sheet();
    sheet.cut(host::Rect::columns(3, 3));
    sheet.insert_cut_columns(1);
    sheet.remove(host::Rect::columns(4, 4), host::Shift::Left);
    sheet.autofit_columns(1, std::max(1, sheet.used_range().right));
    shrink_to_fit(sheet);
    list_page(util, sheet);
    sheet.select_range(host::Rect::cell(2, 4));
    report.save();
    report.close();
  }

  // The master grade sheet: A class, B exam number, C name, D onwards the subjects.
  grades.select();
  if (!subjects.empty()) {
    host::Grid headings{1, static_cast<std::int32_t>(subjects.size()), subjects};
    grades.set_values({1, 7, 1, 6 + headings.cols}, headings);
  }
  grades.remove(host::Rect::columns(2, 4), host::Shift::Left);
  grades.autofit_columns(1, std::max(3, grades.used_range().right));

  {
    std::string name = folder + prefix + kEntryForm;
    util.ReportSaveAs(name);
    host::Workbook& report = app.active_workbook();
    shrink_to_fit(report.active_sheet());
    list_page(util, report.active_sheet());
    report_util::fit_page_width(report.active_sheet(), report.active_sheet().used_range().right);
    report.active_sheet().select_range(host::Rect::cell(2, 4));
    report.save();
    report.close();
  }

  grades.select();
  app.set_screen_updating(true);
  app.labels().save(desk_labels(numbers),
                    folder + report_util::path_component(prefix + kDeskLabels) + ".docx");

  app.clear_cut_copy_mode();
  grades.select_range(host::Rect::cell(2, 4));
  tell("生成的报表保存在【" + folder + "】文件夹中。\n" +
           pairs_sentence(seating.same_class_pairs, classes),
       host::mb::kInformation, kSavedTitle);
  tell(kSaveNowText, host::mb::kExclamation, kSaveNowTitle);
}

}  // namespace prepare
