#include "fileio/test_util.hpp"

#include <unistd.h>
#include <zip.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <tuple>

#include "engine/application.hpp"

namespace fs = std::filesystem;
using engine::Value;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "scorvane-fileio-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
  root_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(root_, ec);
}

std::string tiny_png() {
  static const unsigned char kPng[] = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
      0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
      0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78,
      0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF, 0x89, 0x99,
      0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  return std::string(reinterpret_cast<const char*>(kPng), sizeof kPng);
}

void build_feature_workbook(engine::Workbook& wb) {
  using namespace engine;
  while (wb.sheet_count() < 4) wb.add_sheet();
  Sheet& main = wb.sheet(0);
  wb.rename_sheet(main, "设置");
  Sheet& scores = wb.sheet(1);
  wb.rename_sheet(scores, "成绩 表");
  Sheet& hidden = wb.sheet(2);
  wb.rename_sheet(hidden, "隐藏");
  Sheet& very = wb.sheet(3);
  wb.rename_sheet(very, "内部&\"数据\"<1>");

  // Values of every type.
  main.set_value(1, 1, Value(3.5));
  main.set_value(2, 1, Value(-1e-7));
  main.set_value(3, 1, Value(123456789012.0));
  main.set_value(1, 2, Value("姓名\t列\n第二行 & <标签>"));
  main.set_value(2, 2, Value::boolean(true));
  main.set_value(3, 2, Value::error(ErrorCode::NA));
  main.set_value(4, 2, Value(std::string("控制\x01字符")));
  // Formulas of each result type, across sheets.
  scores.set_value(2, 2, Value(90));
  scores.set_value(3, 2, Value(80));
  main.set_formula(1, 3, "=A1*2");
  main.set_formula(2, 3, "=SUM(A1:A3)");
  main.set_formula(3, 3, "='成绩 表'!B2+'成绩 表'!B3");
  main.set_formula(4, 3, "=B1&\"!\"");
  main.set_formula(5, 3, "=A1>3");
  main.set_formula(6, 3, "=1/0");
  main.set_formula(7, 3, "=IF(A1>3,\"高\",\"低\")");

  // Styles.
  Style s;
  s.font.name = "黑体";
  s.font.size = 14;
  s.font.bold = true;
  s.font.italic = true;
  s.font.underline = Underline::Double;
  s.font.strikethrough = true;
  s.font.color = Color::from_rgb(0xC00000);
  s.fill.solid = true;
  s.fill.color = Color::from_rgb(0xFFFF00);
  s.alignment.horizontal = HAlign::Center;
  s.alignment.vertical = VAlign::Top;
  s.alignment.wrap = true;
  s.alignment.rotation = -45;
  s.number_format = "0.00";
  s.borders.left = {LineStyle::Continuous, BorderWeight::Thin, Color::from_rgb(0x0000FF)};
  s.borders.right = {LineStyle::Continuous, BorderWeight::Medium, {}};
  s.borders.top = {LineStyle::Dash, BorderWeight::Thin, {}};
  s.borders.bottom = {LineStyle::Double, BorderWeight::Thick, Color::from_rgb(0)};
  s.borders.diagonal_up = {LineStyle::Dot, BorderWeight::Thin, {}};
  s.locked = false;
  main.set_style_id(1, 1, intern_style(s));
  Style s2;
  s2.font.superscript = true;
  s2.font.color = Color::from_rgb(0);
  s2.number_format = "yyyy\"年\"m\"月\"d\"日\"";
  s2.alignment.horizontal = HAlign::Distributed;
  s2.alignment.indent = 2;
  s2.alignment.rotation = 255;
  s2.hidden = true;
  s2.borders.top = {LineStyle::Continuous, BorderWeight::Hairline, {}};
  s2.borders.bottom = {LineStyle::DashDotDot, BorderWeight::Medium, {}};
  s2.borders.diagonal_down = {LineStyle::Continuous, BorderWeight::Thick,
                              Color::from_rgb(0x00FF00)};
  main.set_style_id(2, 1, intern_style(s2));
  Style s3;
  s3.number_format = "0.0%";
  s3.alignment.vertical = VAlign::Center;
  s3.alignment.shrink = true;
  s3.alignment.reading_order = ReadingOrder::RightToLeft;
  main.set_style_id(9, 9, intern_style(s3));  // a formatted empty cell

  // Layout.
  main.set_column_width(1, 12.57);
  main.set_column_width(2, 0.5);
  main.set_column_width(5, 20.71);
  main.set_column_width(6, 20.71);
  main.set_row_height(1, 20.25);
  main.set_row_height(8, 5);
  Style col_style;
  col_style.fill = {true, Color::from_rgb(0xDDEBF7)};
  main.set_column_style(6, intern_style(col_style));
  Style row_style;
  row_style.font.bold = true;
  main.set_row_style(12, intern_style(row_style));
  Style sheet_style;
  sheet_style.font.name = "仿宋";
  scores.set_sheet_style(intern_style(sheet_style));
  scores.set_column_style(3, intern_style(col_style));
  scores.set_column_width(4, 15.71);
  main.merge(Rect{10, 1, 11, 3});
  main.set_value(10, 1, Value("合并"));
  main.merge(Rect{13, 1, 13, 4});  // empty first cell

  main.set_comment(2, 2, Comment{"批注文本\n第二行", "教务处"});
  main.set_comment(5, 1, Comment{"no author", ""});

  // Page set-up.
  PageSetup& ps = main.page_setup;
  ps.paper_size = 8;
  ps.orientation = Orientation::Landscape;
  ps.left_margin = 36;
  ps.right_margin = 28.35;
  ps.top_margin = 50;
  ps.bottom_margin = 60.5;
  ps.header_margin = 20;
  ps.footer_margin = 22;
  ps.center_horizontally = true;
  ps.center_vertically = true;
  ps.left_header = "&\"宋体,倾斜\"&6岚舟成绩分析助手";
  ps.center_header = "高一 & 高二";
  ps.right_footer = "&8页码：&P/&N";
  ps.print_title_rows = "$1:$2";
  ps.print_title_columns = "$A:$B";
  ps.print_gridlines = true;
  ps.zoom = 80;
  scores.page_setup.center_footer = std::string(300, 'x') + "&P";  // longer than the library takes

  main.buttons = {{"btnRun", "生成报表", "生成报表", true},
                  {"btnHidden", "隐藏按钮", "Module1.Hide", false}};
  // Data validation of every kind the templates and users rely on, with messages.
  engine::DataValidation yes_no;
  yes_no.ranges = {Rect{10, 2, 10, 5}, Rect{12, 2, 12, 5}};
  yes_no.kind = engine::ValidationKind::List;
  yes_no.formula1 = "\"是,否\"";
  yes_no.error_title = "输入有误";
  yes_no.error_message = "请从列表中选择“是”或“否”<&>";
  main.validations.push_back(yes_no);
  engine::DataValidation whole;
  whole.ranges = {Rect{2, 3, 40, 3}};
  whole.kind = engine::ValidationKind::WholeNumber;
  whole.formula1 = "0";
  whole.formula2 = "150";
  whole.alert = engine::ValidationAlert::Warning;
  whole.input_title = "分数";
  whole.input_message = "请输入 0 到 150 的整数";
  whole.allow_blank = false;
  scores.validations.push_back(whole);
  engine::DataValidation decimal;
  decimal.ranges = {Rect{2, 4, 40, 4}};
  decimal.kind = engine::ValidationKind::Decimal;
  decimal.op = engine::Comparison::GreaterOrEqual;
  decimal.formula1 = "设置!$A$1";
  decimal.show_input = false;
  scores.validations.push_back(decimal);
  engine::ConditionalFormat cf;
  cf.ranges = {Rect{2, 3, 40, 4}};
  engine::ConditionalRule low;
  low.op = engine::Comparison::Less;
  low.formulas = {"60"};
  low.format.font_color = engine::Color::from_rgb(0xFF0000);
  low.format.bold = true;
  engine::ConditionalRule band;
  band.op = engine::Comparison::Between;
  band.formulas = {"85", "100"};
  band.format.fill_color = engine::Color::from_rgb(0xC6EFCE);
  band.format.number_format = "0.0";
  band.priority = 2;
  engine::ConditionalRule expr;
  expr.kind = engine::ConditionKind::Expression;
  expr.formulas = {"AND($C2>0,$C2<>\"缺考\")"};
  expr.format.italic = false;
  expr.format.underline = engine::Underline::Double;
  expr.stop_if_true = true;
  expr.priority = 3;
  cf.rules = {low, band, expr};
  scores.conditional_formats.push_back(cf);
  engine::ConditionalFormat scale;
  scale.ranges = {Rect{2, 5, 40, 5}};
  engine::ConditionalRule colours;
  colours.kind = engine::ConditionKind::Other;
  colours.type = "colorScale";
  colours.has_format = false;
  colours.body =
      "<colorScale><cfvo type=\"min\"></cfvo><cfvo type=\"max\"></cfvo><color "
      "rgb=\"FFF8696B\"></color><color rgb=\"FF63BE7B\"></color></colorScale>";
  colours.priority = 4;
  engine::ConditionalRule contains;
  contains.kind = engine::ConditionKind::Other;
  contains.type = "containsText";
  contains.attributes = {{"operator", "containsText"}, {"text", "缺考\"<"}};
  contains.formulas = {"NOT(ISERROR(SEARCH(\"缺考\"\"<\",E2)))"};
  contains.format.fill_color = engine::Color::from_rgb(0xFFEB9C);
  contains.priority = 5;
  scale.rules = {colours, contains};
  scores.conditional_formats.push_back(scale);

  main.background_image = tiny_png();
  main.background_image_type = "png";
  main.selection = Rect{2, 2, 5, 4};
  main.active_cell = {3, 3};
  scores.selection = Rect{4, 2, 6, 2};
  scores.active_cell = {6, 2};
  main.hyperlinks = {{Rect::cell(2, 1), "https://www.example.edu.cn/成绩?a=1&b=2", "",
                      "学校网站 \"主页\"", "网站"},
                     {Rect{4, 2, 5, 3}, "", "'成绩 表'!B2", "", ""},
                     {Rect::cell(6, 1), "mailto:jw@example.edu.cn", "", "", ""}};
  scores.autofilter = Rect{1, 1, 3, 4};
  engine::Table table;
  table.id = 7;
  table.name = table.display_name = "科目表";
  table.ref = Rect{10, 8, 12, 9};
  table.columns.resize(2);
  table.columns[0] = {.id = 1, .name = "科目", .totals_label = "合计"};
  table.columns[1] = {.id = 2, .name = "分数", .totals_function = "sum"};
  table.totals_rows = 1;
  table.autofilter = "";
  table.style = "<tableStyleInfo name=\"TableStyleLight9\" showRowStripes=\"1\"/>";
  scores.set_value(10, 8, Value("科目"));
  scores.set_value(10, 9, Value("分数"));
  scores.set_value(11, 8, Value("语文"));
  scores.set_value(11, 9, Value(88));
  scores.set_formula(12, 9, "=SUBTOTAL(109,科目表[分数])");
  scores.set_formula(14, 8, "=科目表[[#Totals],[分数]]");
  scores.tables.push_back(table);
  scores.filter_criteria = {{2, "<filters blank=\"1\"><filter val=\"缺考\"></filter></filters>"}};
  main.view.pane = engine::PaneState::Frozen;
  main.view.x_split = 1;
  main.view.y_split = 2;
  main.view.top_left = {3, 2};
  main.view.zoom = 85;
  main.view.show_gridlines = false;
  scores.view.pane = engine::PaneState::Split;
  scores.view.x_split = 2400.5;
  scores.view.y_split = 1500;
  scores.view.top_left = {5, 3};
  scores.view.active_pane = "bottomLeft";

  wb.defined_names = {
      {"班级", kNoSheet, "'成绩 表'!$B$2:$B$3", {}},
      {"本地名", main.id(), "设置!$A$1", {{"hidden", "1"}, {"comment", "说明 & 备注"}}},
      {"_xlnm.Criteria", scores.id(), "'成绩 表'!$A$1:$B$2", {}},
      {"宏名", kNoSheet, "#REF!", {{"function", "1"}, {"vbProcedure", "1"}}},
      {"_xlnm.Print_Area", main.id(), "'设置'!$A$1:$D$20", {}}};

  hidden.set_value(1, 1, Value("hidden"));
  hidden.visibility = Visibility::Hidden;
  very.set_value(1, 1, Value("very"));
  very.visibility = Visibility::VeryHidden;

  main.protect("abc", true);
  wb.activate(main);
}

void expect_same_workbook(const engine::Workbook& a, const engine::Workbook& b) {
  using namespace engine;
  ASSERT_EQ(a.sheet_count(), b.sheet_count());
  EXPECT_EQ(a.active_sheet().name(), b.active_sheet().name());
  // Names by their sheet's name: sheet ids differ between workbooks.
  auto names = [](const Workbook& wb) {
    std::vector<std::tuple<std::string, std::string, std::string, std::string>> out;
    for (const DefinedName& n : wb.defined_names) {
      const Sheet* s = wb.find_sheet_id(n.sheet);
      std::string attrs;
      for (const auto& [k, v] : n.attributes) attrs += k + "=" + v + ";";
      out.emplace_back(s ? s->name() : "", n.name, n.refers_to, attrs);
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(names(a), names(b));
  for (std::size_t i = 0; i < a.sheet_count(); ++i) {
    const Sheet& x = a.sheet(i);
    const Sheet& y = b.sheet(i);
    SCOPED_TRACE("sheet " + x.name());
    EXPECT_EQ(x.name(), y.name());
    EXPECT_EQ(x.visibility, y.visibility);
    std::vector<std::pair<int, int>> cx, cy;
    x.for_each_cell([&](int r, int c) { cx.emplace_back(r, c); });
    y.for_each_cell([&](int r, int c) { cy.emplace_back(r, c); });
    EXPECT_EQ(cx, cy);
    for (auto [r, c] : cx) {
      SCOPED_TRACE(a1_name(r, c));
      EXPECT_EQ(x.value(r, c), y.value(r, c));
      EXPECT_EQ(x.formula_a1(r, c), y.formula_a1(r, c));
      EXPECT_EQ(x.style(r, c), y.style(r, c));
    }
    EXPECT_EQ(x.sheet_style(), y.sheet_style());
    EXPECT_EQ(x.column_styles(), y.column_styles());
    EXPECT_EQ(x.row_styles(), y.row_styles());
    EXPECT_EQ(x.row_heights(), y.row_heights());
    ASSERT_EQ(x.column_widths().size(), y.column_widths().size());
    for (const auto& [col, w] : x.column_widths()) {
      ASSERT_TRUE(y.column_widths().count(col)) << col;
      EXPECT_NEAR(w, y.column_widths().at(col), 1e-9) << col;
    }
    EXPECT_DOUBLE_EQ(x.default_row_height, y.default_row_height);
    EXPECT_EQ(x.merged_areas(), y.merged_areas());
    EXPECT_EQ(x.comments(), y.comments());
    EXPECT_EQ(x.protection(), y.protection());
    const PageSetup& p = x.page_setup;
    const PageSetup& q = y.page_setup;
    EXPECT_EQ(p.paper_size, q.paper_size);
    EXPECT_EQ(p.orientation, q.orientation);
    for (auto m : {&PageSetup::left_margin, &PageSetup::right_margin, &PageSetup::top_margin,
                   &PageSetup::bottom_margin, &PageSetup::header_margin, &PageSetup::footer_margin})
      EXPECT_NEAR(p.*m, q.*m, 1e-9);
    EXPECT_EQ(p.center_horizontally, q.center_horizontally);
    EXPECT_EQ(p.center_vertically, q.center_vertically);
    EXPECT_EQ(p.left_header, q.left_header);
    EXPECT_EQ(p.center_header, q.center_header);
    EXPECT_EQ(p.right_header, q.right_header);
    EXPECT_EQ(p.left_footer, q.left_footer);
    EXPECT_EQ(p.center_footer, q.center_footer);
    EXPECT_EQ(p.right_footer, q.right_footer);
    EXPECT_EQ(p.print_title_rows, q.print_title_rows);
    EXPECT_EQ(p.print_title_columns, q.print_title_columns);
    EXPECT_EQ(p.print_gridlines, q.print_gridlines);
    EXPECT_EQ(p.zoom, q.zoom);
    EXPECT_EQ(x.buttons, y.buttons);
    EXPECT_EQ(x.validations, y.validations);
    EXPECT_EQ(x.conditional_formats, y.conditional_formats);
    EXPECT_EQ(x.background_image, y.background_image);
    if (!x.background_image.empty()) {
      EXPECT_EQ(x.background_image_type, y.background_image_type);
    }
    EXPECT_EQ(x.selection, y.selection);
    EXPECT_EQ(x.active_cell, y.active_cell);
    EXPECT_EQ(x.view, y.view);
    EXPECT_EQ(x.hyperlinks, y.hyperlinks);
    EXPECT_EQ(x.autofilter, y.autofilter);
    EXPECT_EQ(x.filter_criteria, y.filter_criteria);
    EXPECT_EQ(x.tables, y.tables);
  }
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string openpyxl_output(const TempDir& dir, const std::string& script,
                            const std::string& file) {
  if (std::system("/usr/bin/python3 -c 'import openpyxl' 2>/dev/null") != 0) {
    ADD_FAILURE() << "needs the Debian package python3-openpyxl";
    return {};
  }
  const std::string program = dir.path("read.py");
  const std::string printed = dir.path("printed.txt");
  write_file(program, script);
  const int status = std::system(
      ("/usr/bin/python3 '" + program + "' '" + file + "' > '" + printed + "'").c_str());
  EXPECT_EQ(status, 0) << script;
  return read_file(printed);
}

void write_file(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary);
  out << data;
}

std::string make_zip(const std::vector<std::pair<std::string, std::string>>& entries, bool stored) {
  TempDir dir;
  std::string path = dir.path("made.zip");
  int err = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  std::vector<std::string> keep;
  keep.reserve(entries.size());
  for (const auto& [name, data] : entries) {
    keep.push_back(data);
    zip_source_t* src = zip_source_buffer(z, keep.back().data(), keep.back().size(), 0);
    zip_int64_t i = zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (stored) zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0);
  }
  zip_close(z);
  return read_file(path);
}

std::vector<std::pair<std::string, std::string>> unzip(const std::string& zip_path) {
  std::vector<std::pair<std::string, std::string>> out;
  int err = 0;
  zip_t* z = zip_open(zip_path.c_str(), ZIP_RDONLY, &err);
  if (!z) return out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
    std::string data(st.size, '\0');
    zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
    if (st.size) zip_fread(f, data.data(), st.size);
    zip_fclose(f);
    out.emplace_back(st.name, data);
  }
  zip_discard(z);
  return out;
}

std::string entry_data(const std::vector<std::pair<std::string, std::string>>& entries,
                       const std::string& name, const std::string& missing) {
  for (const auto& [n, data] : entries)
    if (n == name) return data;
  return missing;
}

namespace engine {
void PrintTo(const Style& s, std::ostream* os) {
  auto color = [](const Color& c) {
    std::ostringstream o;
    if (c.automatic)
      o << "auto";
    else
      o << std::hex << c.rgb;
    return o.str();
  };
  auto border = [&](const Border& b) {
    std::ostringstream o;
    o << int(b.line) << "/" << int(b.weight) << "/" << color(b.color);
    return o.str();
  };
  *os << "{font " << s.font.name << " " << s.font.size << (s.font.bold ? " b" : "")
      << (s.font.italic ? " i" : "") << " u" << int(s.font.underline)
      << (s.font.strikethrough ? " s" : "") << (s.font.superscript ? " sup" : "")
      << (s.font.subscript ? " sub" : "") << " " << color(s.font.color) << "; fill " << s.fill.solid
      << " " << color(s.fill.color) << "; fmt " << s.number_format << "; align "
      << int(s.alignment.horizontal) << "/" << int(s.alignment.vertical) << " w" << s.alignment.wrap
      << " s" << s.alignment.shrink << " i" << int(s.alignment.indent) << " r"
      << s.alignment.rotation << " o" << int(s.alignment.reading_order) << "; borders "
      << border(s.borders.left) << " " << border(s.borders.right) << " " << border(s.borders.top)
      << " " << border(s.borders.bottom) << " " << border(s.borders.diagonal_down) << " "
      << border(s.borders.diagonal_up) << "; locked " << s.locked << " hidden " << s.hidden << "}";
}
}  // namespace engine
