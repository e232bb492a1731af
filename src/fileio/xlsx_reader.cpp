// Reading a workbook package: the workbook part, shared strings and styles, then
// every worksheet streamed into the engine once all sheets exist (formulas refer
// to each other's sheets by name), then the parts around each sheet.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <optional>
#include <unordered_map>

#include "engine/sheet.hpp"
#include "fileio/carried_controls.hpp"
#include "fileio/carried_drawing_reader.hpp"
#include "fileio/carried_extensions.hpp"
#include "fileio/carried_pivots.hpp"
#include "fileio/carried_sheet_elements.hpp"
#include "fileio/carried_slicers.hpp"
#include "fileio/carried_threads.hpp"
#include "fileio/carried_workbook_parts.hpp"
#include "fileio/fileio.hpp"
#include "fileio/package.hpp"
#include "fileio/parallel_sheets.hpp"
#include "fileio/safe_save.hpp"
#include "fileio/unread_relationships.hpp"
#include "fileio/xlsx_drawing_reader.hpp"
#include "fileio/xlsx_metadata.hpp"
#include "fileio/xlsx_names.hpp"
#include "fileio/xlsx_sheet_reader.hpp"
#include "fileio/xlsx_styles_reader.hpp"
#include "fileio/xlsx_table_reader.hpp"
#include "fileio/xml_sax.hpp"

namespace fileio {

namespace {

struct SheetEntry {
  std::string name;
  std::string rid;
  long sheet_id = 0;
  engine::Visibility visibility = engine::Visibility::Visible;
};

struct DefinedName {
  std::string name;
  long local_sheet = -1;
  std::string value;
  std::vector<std::pair<std::string, std::string>> attributes;
};

class WorkbookHandler : public SaxHandler {
 public:
  std::vector<SheetEntry> sheets;
  std::vector<DefinedName> names;
  long active_tab = 0;
  bool date1904 = false;
  std::vector<std::pair<std::string, std::string>> pivot_caches;  // (cache id, relationship id)
  std::vector<std::string> external_refs;                         // relationship ids
  std::vector<std::string> unread;  // what the part holds that is not kept, in users' words

  void on_start(std::string_view name, const XmlAttrs& a) override {
    if (name == "sheet") {
      SheetEntry e;
      const char* n = a.get("name");
      const char* id = a.get_qualified("r:id");
      if (!id) id = a.get("id");
      if (!n || !id) fail("工作簿部件中的工作表缺少名称或关系编号");
      e.name = decode_ooxml_escapes(n);
      e.rid = id;
      if (const char* sid = a.get("sheetId")) e.sheet_id = std::strtol(sid, nullptr, 10);
      std::string_view st = a.get("state") ? a.get("state") : "visible";
      e.visibility = st == "hidden"       ? engine::Visibility::Hidden
                     : st == "veryHidden" ? engine::Visibility::VeryHidden
                                          : engine::Visibility::Visible;
      sheets.push_back(std::move(e));
    } else if (name == "workbookView") {
      if (const char* t = a.get("activeTab")) active_tab = std::strtol(t, nullptr, 10);
    } else if (name == "workbookPr") {
      const char* d = a.get("date1904");
      date1904 = d && (std::string_view(d) == "1" || std::string_view(d) == "true");
    } else if (name == "definedName") {
      DefinedName d;
      d.name = a.get("name") ? a.get("name") : "";
      if (const char* l = a.get("localSheetId")) d.local_sheet = std::strtol(l, nullptr, 10);
      for (auto& [key, value] : a.all())
        if (kept_name_attribute(key)) d.attributes.emplace_back(key, decode_ooxml_escapes(value));
      names.push_back(std::move(d));
      collect_ = true;
    } else if (name == "pivotCache") {
      const char* id = a.get_qualified("r:id");
      pivot_caches.emplace_back(a.get("cacheId") ? a.get("cacheId") : "", id ? id : "");
    } else if (name == "externalReference") {
      const char* id = a.get_qualified("r:id");
      external_refs.emplace_back(id ? id : (a.get("id") ? a.get("id") : ""));
    } else if (name == "calcPr") {
      // Every formula is computed here whatever the file says; only a setting that
      // changes the results or when they show is worth a question.
      if (std::string_view(a.get("calcMode") ? a.get("calcMode") : "") == "manual" ||
          std::string_view(a.get("iterate") ? a.get("iterate") : "") == "1")
        unread.emplace_back("手动计算或迭代计算的设置");
    } else if (name == "workbookProtection") {
      // Some writers put an empty one in every file: it locks nothing.
      bool locks = false;
      for (const auto& [key, value] : a.all())
        locks = locks || !key.starts_with("lock") || value == "1" || value == "true";
      if (locks) unread.emplace_back("工作簿结构保护");
    } else if (std::string word = unread_workbook_element(name); !word.empty()) {
      unread.push_back(std::move(word));
    }
  }
  // The window's place on the screen (bookViews beyond the active sheet), the version
  // and recovery settings, the size shown when embedded, smart tag settings: made anew
  // or of no consequence, and not kept.
  static std::string unread_workbook_element(std::string_view name) {
    if (name == "fileSharing") return "文件共享设置（建议只读、修改权限密码）";
    if (name == "customWorkbookViews") return "自定义视图";
    if (name == "webPublishing" || name == "webPublishObjects") return "网页发布设置";
    if (name == "functionGroups") return "自定义函数类别";
    return {};
  }
  void on_end(std::string_view name) override {
    if (name == "definedName") collect_ = false;
  }
  void on_text(std::string_view s) override {
    if (collect_ && names.back().value.size() < 65536) names.back().value.append(s);
  }

 private:
  bool collect_ = false;
};

class SharedStringsHandler : public SaxHandler {
 public:
  std::vector<engine::TextId> strings;
  bool phonetic = false;  // some text has phonetic guides
  void on_start(std::string_view name, const XmlAttrs&) override {
    if (name == "si") {
      current_.clear();
      in_si_ = true;
    } else if (name == "rPh") {
      in_rph_ = true;
      phonetic = true;
    } else if (name == "t" && in_si_ && !in_rph_) {
      in_t_ = true;
    }
  }
  void on_end(std::string_view name) override {
    if (name == "si") {
      strings.push_back(engine::intern_text(decode_ooxml_escapes(current_)));
      in_si_ = false;
    } else if (name == "rPh") {
      in_rph_ = false;
    } else if (name == "t") {
      in_t_ = false;
    }
  }
  void on_text(std::string_view s) override {
    if (!in_t_) return;
    if (current_.size() + s.size() > (8u << 20)) fail("共享字符串过长");
    current_.append(s);
  }

 private:
  std::string current_;
  bool in_si_ = false, in_rph_ = false, in_t_ = false;
};

class ContentTypesHandler : public SaxHandler {
 public:
  bool types = false;
  void on_start(std::string_view name, const XmlAttrs&) override {
    if (name == "Types") types = true;
  }
  void on_end(std::string_view) override {}
};

std::string quoted(const std::string& sheet) {
  return "（工作表“" + sheet + "”）";
}

// What read_sheet repaired, in users' words.
void add_repairs(engine::Workbook& wb, const std::string& sheet, const SheetParts& parts) {
  const std::string where = "工作表“" + sheet + "”：";
  if (parts.clamped_rows > 0)
    wb.repairs.push_back(where + std::to_string(parts.clamped_rows) +
                         " 行的行高超过 409 磅，按 409 磅读入");
  if (parts.row_zero_cells > 0)
    wb.repairs.push_back(where + "第 0 行（不存在的行）的 " + std::to_string(parts.row_zero_cells) +
                         " 个单元格没有读入");
  if (parts.bad_string_cells > 0)
    wb.repairs.push_back(where + std::to_string(parts.bad_string_cells) +
                         " 个单元格的共享字符串序号超出字符串表（第一个是 " +
                         parts.first_bad_string + "），按空白读入");
}

void add_unkept(engine::Workbook& wb, const std::string& what) {
  for (const auto& u : wb.unkept_features)
    if (u == what) return;
  wb.unkept_features.push_back(what);
}

// "'Sheet 1'!$1:$2,'Sheet 1'!$A:$B" -> rows "$1:$2", columns "$A:$B".
void apply_print_titles(const std::string& value, engine::PageSetup& ps) {
  std::vector<std::string> pieces;
  std::string cur;
  bool quote = false;
  for (char ch : value) {
    if (ch == '\'') quote = !quote;
    if (ch == ',' && !quote) {
      pieces.push_back(cur);
      cur.clear();
    } else {
      cur += ch;
    }
  }
  pieces.push_back(cur);
  for (std::string p : pieces) {
    auto bang = p.rfind('!');
    if (bang != std::string::npos) p.erase(0, bang + 1);
    if (p.empty()) continue;
    bool columns = (p[0] == '$' ? p.size() > 1 && std::isalpha(static_cast<unsigned char>(p[1]))
                                : std::isalpha(static_cast<unsigned char>(p[0])));
    (columns ? ps.print_title_columns : ps.print_title_rows) = p;
  }
}

void read_drawing_features(ZipReader& zip, const std::string& drawing, engine::Workbook& wb,
                           const std::string& sheet) {
  bool image = false, chart = false;
  for (const auto& r : read_relationships(zip, drawing)) {
    if (r.type == "image") image = true;
    if (r.type == "chart") chart = true;
  }
  if (image) add_unkept(wb, "图片" + quoted(sheet));
  if (chart) add_unkept(wb, "图表" + quoted(sheet));
  if (!image && !chart) add_unkept(wb, "图形对象" + quoted(sheet));
}

// A drawing that holds only the twins some writers add for form controls (shapes
// with the controls' ids) loses nothing; their hidden state is the buttons'. The
// twins of carried objects and controls go too: their VML shapes are kept.
void read_drawing(ZipReader& zip, const std::string& drawing, engine::Workbook& wb,
                  engine::Sheet& s, const VmlContent& vml,
                  const engine::formula::SheetNames& names) {
  std::vector<std::string> left_out = legacy_shape_numbers(s.legacy_objects);
  left_out.insert(left_out.end(), vml.shape_ids.begin(), vml.shape_ids.end());
  if (!zip.has(drawing)) return;
  DrawingShapes shapes;
  try {
    shapes = read_drawing_shapes(zip, drawing);
  } catch (const FormatError&) {
    shapes.other_content = true;
  }
  bool twins_only = !shapes.other_content && !shapes.hidden.empty();
  for (const auto& [id, hidden] : shapes.hidden) {
    auto k = std::find(vml.shape_ids.begin(), vml.shape_ids.end(), id);
    if (k == vml.shape_ids.end()) {
      twins_only = twins_only && std::find(left_out.begin(), left_out.end(), id) != left_out.end();
      continue;
    }
    auto i = static_cast<std::size_t>(k - vml.shape_ids.begin());
    if (hidden && i < s.buttons.size() && s.buttons[i].name == vml.buttons[i].name)
      s.buttons[i].visible = false;
  }
  for (const auto& r : read_relationships(zip, drawing))
    if (r.type == "image" || r.type == "chart") twins_only = false;
  if (twins_only) return;
  try {
    s.drawing = read_carried_drawing(zip, drawing, names, left_out);
  } catch (const FormatError&) {
    read_drawing_features(zip, drawing, wb, s.name());
  }
}

// A chart sheet is kept beside the worksheets; one that holds more than its chart
// cannot be.
void read_chart_sheet_into(ZipReader& zip, const std::string& part, const SheetEntry& e,
                           const engine::Sheet* after, const engine::formula::SheetNames& names,
                           engine::Workbook& wb) {
  std::optional<engine::ChartSheet> c;
  try {
    c = read_chart_sheet(zip, part, names);
  } catch (const FormatError&) {
  }
  if (!c) {
    add_unkept(wb, "图表工作表“" + e.name + "”");
    return;
  }
  c->name = e.name;
  c->state = e.visibility == engine::Visibility::Hidden       ? "hidden"
             : e.visibility == engine::Visibility::VeryHidden ? "veryHidden"
                                                              : "";
  c->after = after ? after->id() : engine::kNoSheet;
  wb.chart_sheets.push_back(std::move(*c));
}

void read_pivot_table_into(ZipReader& zip, const std::string& part, engine::Workbook& wb,
                           engine::Sheet& s) {
  std::optional<engine::CarriedPivotTable> t;
  try {
    if (zip.has(part)) t = read_pivot_table(zip, part, wb.pivot_caches);
  } catch (const FormatError&) {
  }
  if (t)
    s.pivot_tables.push_back(std::move(*t));
  else
    add_unkept(wb, "数据透视表" + quoted(s.name()));
}

std::string slicer_feature(const std::string& type) {
  return type == "timeline" || type == "timelineCache" ? "日程表" : "切片器";
}

// The caches the sheets' slicers and timelines filter through; a slicer whose cache
// is not kept is reported.
void read_slicer_caches_into(ZipReader& zip, const std::vector<Relationship>& wb_rels,
                             const std::vector<SheetEntry>& entries,
                             const std::vector<long>& file_to_loaded,
                             const std::vector<engine::Sheet*>& sheets, engine::Workbook& wb) {
  std::map<long, engine::SheetId> tabs;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (file_to_loaded[i] >= 0)
      tabs[entries[i].sheet_id] = sheets[static_cast<std::size_t>(file_to_loaded[i])]->id();
  bool lost = false;
  wb.slicer_caches = read_slicer_caches(zip, wb_rels, tabs, wb, lost);
  for (const engine::Sheet* s : sheets)
    for (const engine::CarriedSlicers& p : s->slicers)
      for (const std::string& name : p.caches)
        if (std::none_of(wb.slicer_caches.begin(), wb.slicer_caches.end(),
                         [&](const engine::SlicerCache& c) { return c.name == name; }))
          add_unkept(wb, slicer_feature(p.type) + quoted(s->name()));
  if (lost) add_unkept(wb, "切片器或日程表的缓存");
}

std::string lower_ext(const std::string& part) {
  auto dot = part.rfind('.');
  std::string e = dot == std::string::npos ? "" : part.substr(dot + 1);
  for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (e == "jpg") e = "jpeg";
  return e;
}

std::unique_ptr<engine::Workbook> read_package(engine::Application& app, ZipReader& zip,
                                               const std::string& file_name) {
  if (!zip.has("[Content_Types].xml")) fail("缺少 [Content_Types].xml");
  ContentTypesHandler ct;
  parse_part(zip, "[Content_Types].xml", ct);
  if (!ct.types) fail("[Content_Types].xml 内容无效");

  std::string wb_part;
  for (const auto& r : read_relationships(zip, ""))
    if (r.type == "officeDocument" && !r.external) wb_part = r.target;
  if (wb_part.empty()) wb_part = "xl/workbook.xml";
  if (!zip.has(wb_part)) fail("缺少工作簿部件 " + wb_part);

  WorkbookHandler wbh;
  parse_part(zip, wb_part, wbh);
  auto wb_rels = read_relationships(zip, wb_part);

  auto wb = std::make_unique<engine::Workbook>(app, file_name);

  std::string theme_part, styles_part, strings_part, metadata_part;
  for (const auto& r : wb_rels) {
    if (r.type == "theme") theme_part = r.target;
    if (r.type == "sheetMetadata" && !r.external) metadata_part = r.target;
    if (r.type == "styles") styles_part = r.target;
    if (r.type == "sharedStrings") strings_part = r.target;
    if (r.type == "vbaProject") add_unkept(*wb, "宏（VBA 工程）");
  }
  for (const auto& n : zip.names())
    if (n.size() > 14 && n.find("vbaProject") != std::string::npos)
      add_unkept(*wb, "宏（VBA 工程）");
  std::vector<std::string> lost;
  wb->carried_parts = read_workbook_parts(zip, wb_rels, wbh.external_refs, lost);
  read_package_parts(zip, wb->carried_parts, lost);
  for (auto& what : unread_workbook_relationships(wb_rels)) lost.push_back(std::move(what));
  read_extension_lists(zip, wb_part, styles_part, wb->carried_parts, lost);
  read_theme_part(zip, theme_part, wb->carried_parts, lost);
  for (const auto& what : wbh.unread) add_unkept(*wb, what);
  for (const auto& what : lost) add_unkept(*wb, what);
  wb->date1904 = wbh.date1904;

  auto theme = read_theme_colors(zip, theme_part);
  StylesTable styles = !styles_part.empty() && zip.has(styles_part)
                           ? read_styles(zip, styles_part, theme)
                           : default_styles();
  styles.theme = theme;
  for (const auto& what : styles.unkept) add_unkept(*wb, what);
  // The shared texts are read on a thread of their own while the sheets' parts begin to
  // inflate; each sheet's handler waits for them where its cells begin. That thread
  // writes only `strings` and `phonetic`, read by the others once it is done.
  std::vector<engine::TextId> strings;
  bool phonetic = false;
  const std::size_t unkept_before_strings = wb->unkept_features.size();
  std::shared_future<void> strings_read;
  if (!strings_part.empty() && zip.has(strings_part)) {
    strings_read = std::async(std::launch::async, [&] {
                     SharedStringsHandler sh;
                     parse_part(zip, strings_part, sh);
                     strings = std::move(sh.strings);
                     phonetic = sh.phonetic;
                   }).share();
  }

  // All sheets first, so that formulas can name any of them.
  struct Loaded {
    engine::Sheet* sheet = nullptr;
    std::string part;
    engine::Visibility visibility;
  };
  std::vector<Loaded> loaded;  // worksheets in order
  struct PendingChartSheet {
    const SheetEntry* entry;
    std::string part;
    std::size_t after;  // worksheets before it
  };
  std::vector<PendingChartSheet> chart_sheets;
  std::vector<long> file_to_loaded;  // file sheet index -> loaded index or -1
  for (const auto& e : wbh.sheets) {
    const Relationship* r = find_relationship(wb_rels, e.rid);
    if (!r) {
      // Nothing says where or what the sheet is: it is left out, as other programs
      // leave it out (a macro or dialog sheet, mostly).
      wb->repairs.push_back("工作表“" + engine::quote_input(e.name) + "”缺少关系 " +
                            engine::quote_input(e.rid) + "，没有读入");
      file_to_loaded.push_back(-1);
      continue;
    }
    if (r->type != "worksheet") {
      if (r->type == "chartsheet" && !r->external && zip.has(r->target))
        chart_sheets.push_back({&e, r->target, loaded.size()});
      else
        add_unkept(*wb, "宏表或对话框工作表“" + e.name + "”");
      file_to_loaded.push_back(-1);
      continue;
    }
    if (r->external || !zip.has(r->target)) fail("缺少工作表部件 " + r->target);
    if (auto problem = engine::sheet_name_problem(e.name); !problem.empty())
      fail("工作表名称“" + engine::quote_input(e.name) + "”无效：" + problem);
    if (wb->find_sheet(e.name)) fail("工作表名称“" + engine::quote_input(e.name) + "”重复");
    engine::Sheet& s = wb->add_sheet(nullptr, e.name);
    file_to_loaded.push_back(static_cast<long>(loaded.size()));
    loaded.push_back({&s, r->target, e.visibility});
  }
  if (loaded.empty()) fail("工作簿中没有工作表");

  auto buttons_part = read_buttons_part(zip);
  bool own_buttons = zip.has(kButtonsPart);
  engine::formula::SheetNames names = wb->sheet_names();
  // Every reference of every formula looks its sheet up; the sheets stay as they are
  // while the parts are read, so each name is looked up once.
  names.find = [find = names.find,
                known = std::unordered_map<std::string, std::optional<engine::SheetId>>()](
                   std::string_view name) mutable {
    auto it = known.find(std::string(name));
    if (it == known.end()) it = known.emplace(std::string(name), find(name)).first;
    return it->second;
  };
  wb->pivot_caches = read_pivot_caches(zip, wb_rels, wbh.pivot_caches, names);
  if (wb->pivot_caches.size() < wbh.pivot_caches.size()) add_unkept(*wb, "数据透视表");
  std::vector<engine::Sheet*> selected;
  std::vector<std::pair<engine::Sheet*, engine::Protection>> protections;
  engine::formula::ShapeTable shapes(zip.limits().formulas);
  // Which cells' metadata marks a dynamic array formula (its result spills); the
  // writer makes the part anew for the formulas that are still so.
  std::set<std::uint32_t> dynamic_arrays;
  if (!metadata_part.empty() && zip.has(metadata_part)) {
    try {
      dynamic_arrays = read_dynamic_array_indexes(zip, metadata_part);
    } catch (const FormatError&) {
      add_unkept(*wb, "动态数组公式（单元格元数据无法读取）");
    }
  }

  // The sheets' parts parse on several threads; what lies around each sheet is
  // applied here, in sheet order, as each one is ready.
  std::vector<SheetJob> jobs;
  for (const auto& l : loaded) jobs.push_back({l.sheet, l.part});
  wb->loading = true;
  ParallelSheets parsing(zip, std::move(jobs),
                         {strings, strings_read, styles, names, shapes, dynamic_arrays},
                         zip.limits().threads);
  if (strings_read.valid()) strings_read.get();  // a broken table is told before any sheet
  // The texts are pooled without their guides (the writer's string table has none).
  const std::string guides = "单元格文字的注音（拼音指南）";
  if (phonetic && std::find(wb->unkept_features.begin(), wb->unkept_features.end(), guides) ==
                      wb->unkept_features.end())
    wb->unkept_features.insert(
        wb->unkept_features.begin() + static_cast<std::ptrdiff_t>(unkept_before_strings), guides);
  for (std::size_t li = 0; li < loaded.size(); ++li) {
    auto& l = loaded[li];
    engine::Sheet& s = *l.sheet;
    SheetParts parts = parsing.take(li);
    s.visibility = l.visibility;
    for (const auto& u : parts.unkept) add_unkept(*wb, u + quoted(s.name()));
    add_repairs(*wb, s.name(), parts);
    wb->verbatim_formulas = wb->verbatim_formulas || parts.verbatim_formulas;
    if (parts.unparsed_formulas > 0) {
      add_unkept(*wb, "无法识别的公式（工作表“" + s.name() + "”，共 " +
                          std::to_string(parts.unparsed_formulas) + " 个，如 " +
                          parts.first_unparsed + "，只保留了计算结果）");
    }
    if (parts.modern_password) add_unkept(*wb, "新式加密的保护密码" + quoted(s.name()));
    if (parts.tab_selected) selected.push_back(&s);
    if (!parts.carried_extensions.empty() || !parts.carried_elements.empty()) {
      const std::string xml = zip.read(l.part);
      bool cut = false;
      s.carried_extensions = kept_sheet_extensions(xml, parts.carried_extensions, cut);
      if (cut) add_unkept(*wb, std::string("扩展内容").append(quoted(s.name())));
      bool missed = false;
      s.carried_elements = kept_sheet_elements(xml, parts.carried_elements, missed);
      if (missed) add_unkept(*wb, std::string("其他内容").append(quoted(s.name())));
    }

    auto rels = read_relationships(zip, l.part);
    std::vector<std::string> broken_tables;
    read_tables(zip, rels, parts.table_rids, s, broken_tables);
    for (const auto& u : broken_tables) add_unkept(*wb, u + quoted(s.name()));
    for (const auto& [index, rid] : parts.hyperlink_rids) {
      if (const Relationship* r = find_relationship(rels, rid); r && r->external)
        s.hyperlinks[index].target = r->target;
    }
    // A link whose target is missing leads nowhere; it goes as other programs drop it.
    std::erase_if(s.hyperlinks, [](const engine::Hyperlink& h) {
      return h.target.empty() && h.location.empty();
    });
    for (const auto& r : rels) {
      if (r.external) continue;
      if (r.type == "comments" && zip.has(r.target)) {
        for (auto& c : read_comments(zip, r.target)) s.set_comment(c.row, c.col, c.comment);
      } else if (r.type == "pivotTable") {
        read_pivot_table_into(zip, r.target, *wb, s);
      } else if (r.type == "slicer" || r.type == "timeline") {
        try {
          s.slicers.push_back(read_slicers(zip, r));
        } catch (const FormatError&) {
          add_unkept(*wb, slicer_feature(r.type) + quoted(s.name()));
        }
      } else if (r.type == "threadedComment") {
        if (auto t = read_threaded_comments(zip, r.target))
          s.threaded_comments = std::move(*t);
        else
          add_unkept(*wb, std::string("会话式批注").append(quoted(s.name())));
      } else if (r.type == "oleObject" || r.type == "package") {
        parts.ole_objects = true;
      }
    }
    if (!s.slicers.empty()) s.slicer_lists = read_slicer_lists(zip.read(l.part));
    if (!threads_have_notes(s)) {
      s.threaded_comments = {};
      add_unkept(*wb, std::string("会话式批注").append(quoted(s.name())));
    }
    for (const auto& what : unread_sheet_relationships(rels))
      add_unkept(*wb, what + quoted(s.name()));
    VmlContent vml;
    std::string vml_part;
    bool vml_read = parts.legacy_drawing_rid.empty();
    if (!parts.legacy_drawing_rid.empty()) {
      const Relationship* r = find_relationship(rels, parts.legacy_drawing_rid);
      if (r && !r->external && zip.has(r->target)) {
        try {
          vml = read_vml(zip, r->target, parts.controls);
          if (!own_buttons) s.buttons = vml.buttons;
          apply_note_boxes(s, vml.notes);
          vml_part = r->target;
          vml_read = true;
        } catch (const FormatError&) {
          // VML from old writers is not always well-formed XML; comments come
          // from their own part, so only objects and controls are lost.
        }
      }
    }
    try {
      if (!vml_read) fail("VML");
      // Without the words or a VML part there is nothing to find.
      if (parts.may_list_objects || !vml_part.empty())
        s.legacy_objects = read_legacy_objects(zip, l.part, vml_part, vml.shape_ids, names);
    } catch (const FormatError&) {
      if (parts.ole_objects) add_unkept(*wb, "嵌入对象" + quoted(s.name()));
      if (vml.other_controls || !vml_read) add_unkept(*wb, "窗体控件" + quoted(s.name()));
    }
    if (!parts.drawing_rid.empty()) {
      if (const Relationship* r = find_relationship(rels, parts.drawing_rid); r && !r->external)
        read_drawing(zip, r->target, *wb, s, vml, names);
    }
    if (own_buttons) {
      if (auto it = buttons_part.find(s.name()); it != buttons_part.end()) s.buttons = it->second;
    }
    if (!parts.background_rid.empty()) {
      const Relationship* r = find_relationship(rels, parts.background_rid);
      if (r && !r->external && zip.has(r->target)) {
        s.background_image = zip.read(r->target);
        s.background_image_type = lower_ext(r->target);
      }
    }
    protections.emplace_back(&s, parts.protection);
  }

  std::vector<engine::Sheet*> worksheets;
  for (const auto& l : loaded) worksheets.push_back(l.sheet);
  read_slicer_caches_into(zip, wb_rels, wbh.sheets, file_to_loaded, worksheets, *wb);
  // The styles part is the library's: the file's own slicer styles are not written.
  if (styles.custom_slicer_styles && !wb->slicer_caches.empty())
    add_unkept(*wb, "自定义的切片器样式");

  for (const auto& c : chart_sheets)
    read_chart_sheet_into(zip, c.part, *c.entry, c.after == 0 ? nullptr : loaded[c.after - 1].sheet,
                          names, *wb);

  for (auto& d : wbh.names) {
    std::string value = decode_ooxml_escapes(d.value);
    engine::Sheet* local = nullptr;
    if (d.local_sheet >= 0) {
      if (static_cast<std::size_t>(d.local_sheet) >= file_to_loaded.size()) continue;
      long li = file_to_loaded[static_cast<std::size_t>(d.local_sheet)];
      if (li < 0) {
        // A name local to a chart sheet stays with it.
        const std::string& sheet = wbh.sheets[static_cast<std::size_t>(d.local_sheet)].name;
        for (engine::ChartSheet& c : wb->chart_sheets) {
          if (c.name != sheet) continue;
          c.names.push_back({decode_ooxml_escapes(d.name), engine::kNoSheet, std::move(value),
                             std::move(d.attributes)});
          break;
        }
        continue;
      }
      local = loaded[static_cast<std::size_t>(li)].sheet;
    }
    if (d.name == "_xlnm.Print_Titles") {
      if (local) apply_print_titles(value, local->page_setup);
      continue;
    }
    // The writer makes a filter's hidden range from the filter itself.
    if (d.name == "_xlnm._FilterDatabase" && local && local->autofilter) continue;
    wb->defined_names.push_back({decode_ooxml_escapes(d.name),
                                 local ? local->id() : engine::kNoSheet, std::move(value),
                                 std::move(d.attributes)});
  }

  wb->loading = false;
  app.touch();  // formula results as the sheets now stand are yet to be computed

  // Protection last: the sheet refuses changes once it is on.
  for (auto& [s, p] : protections) s->set_protection(p);

  long active = wbh.active_tab;
  engine::Sheet* active_sheet = nullptr;
  if (active >= 0 && static_cast<std::size_t>(active) < file_to_loaded.size() &&
      file_to_loaded[static_cast<std::size_t>(active)] >= 0)
    active_sheet =
        loaded[static_cast<std::size_t>(file_to_loaded[static_cast<std::size_t>(active)])].sheet;
  if (!active_sheet || active_sheet->visibility != engine::Visibility::Visible) {
    active_sheet = nullptr;
    for (auto& l : loaded)
      if (l.sheet->visibility == engine::Visibility::Visible) {
        active_sheet = l.sheet;
        break;
      }
    if (!active_sheet) {
      // A workbook needs one visible sheet to show.
      active_sheet = loaded.front().sheet;
      active_sheet->visibility = engine::Visibility::Visible;
    }
  }
  std::vector<engine::Sheet*> sel{active_sheet};
  for (engine::Sheet* s : selected)
    if (s != active_sheet) sel.push_back(s);
  wb->select_sheets(sel);
  wb->saved = true;
  return wb;
}

std::string message_for(const std::string& path, const std::string& reason) {
  return "无法打开文件“" + path + "”：不是有效的 xlsx 文件（" + reason + "）";
}

std::unique_ptr<engine::Workbook> guarded_read(
    engine::Application& app, const std::function<std::unique_ptr<ZipReader>()>& open,
    const std::string& shown, const std::string& file_name) {
  try {
    auto zip = open();
    return read_package(app, *zip, file_name);
  } catch (const BeyondLimitsError& e) {
    throw engine::Error("无法打开文件“" + shown + "”：" + e.what());
  } catch (const FormatError& e) {
    throw engine::Error(message_for(shown, e.what()));
  } catch (const engine::Error& e) {
    throw engine::Error(message_for(shown, e.what()));
  } catch (const std::bad_alloc&) {
    throw engine::Error("无法打开文件“" + shown + "”：内存不足");
  } catch (const std::length_error&) {
    throw engine::Error("无法打开文件“" + shown + "”：内存不足");
  }
}

}  // namespace

std::unique_ptr<engine::Workbook> read_xlsx(engine::Application& app, const std::string& path,
                                            ReadLimits limits) {
  namespace fs = std::filesystem;
  std::error_code ec;
  auto status = fs::status(path, ec);
  if (ec || !fs::exists(status)) throw engine::Error("无法打开文件“" + path + "”：文件不存在");
  if (fs::is_directory(status)) throw engine::Error("无法打开文件“" + path + "”：这是一个文件夹");
  {
    std::ifstream probe(path, std::ios::binary);
    if (!probe) {
      throw engine::Error("无法打开文件“" + path + "”：" + save_reason(errno));
    }
  }
  std::string file_name = fs::path(path).filename().string();
  auto wb = guarded_read(
      app, [&] { return ZipReader::open_file(path, limits); }, path, file_name);
  wb->set_file(fs::absolute(path).lexically_normal().string());
  return wb;
}

std::unique_ptr<engine::Workbook> read_xlsx_data(engine::Application& app, std::string data,
                                                 const std::string& display_name,
                                                 ReadLimits limits) {
  return guarded_read(
      app, [&] { return ZipReader::open_buffer(std::move(data), limits); }, display_name,
      display_name);
}

engine::Workbook& open_workbook(engine::Application& app, const std::string& path) {
  return app.adopt_workbook(read_xlsx(app, path));
}

}  // namespace fileio
