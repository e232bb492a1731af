// The embedded engine behind the host interface. Every engine refusal becomes a
// HostError with the engine's description.
#include "engine_host/engine_host.hpp"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <thread>
#include <utility>

#include "engine/application.hpp"
#include "engine/number_text.hpp"
#include "engine/pivot.hpp"
#include "engine/text_width.hpp"
#include "engine_host/host_files.hpp"
#include "fileio/safe_save.hpp"
#include "fileio/save_queue.hpp"
#include "host/automation.hpp"

namespace app {

namespace {

template <class F>
auto guard(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const engine::Error& e) {
    throw host::HostError(e.what());
  }
}

engine::Rect to_engine(const host::Rect& r) {
  return {r.top, r.left, r.bottom, r.right};
}
host::Rect to_host(const engine::Rect& r) {
  return {r.top, r.left, r.bottom, r.right};
}

host::Value to_host(const engine::Value& v) {
  switch (v.type()) {
    case engine::Value::Type::Empty:
      return host::Value();
    case engine::Value::Type::Number:
      return host::Value(v.number());
    case engine::Value::Type::Text:
      return host::Value(v.text());
    case engine::Value::Type::Bool:
      return host::Value::boolean(v.boolean_value());
    case engine::Value::Type::Error:
      return host::Value::error(std::string(engine::error_text(v.error_code())));
  }
  return host::Value();
}

// As above, taking over the text in place of copying it.
host::Value to_host(engine::Value&& v) {
  if (v.is_text()) return host::Value(std::move(v).take_text());
  return to_host(std::as_const(v));
}

engine::Value to_engine(const host::Value& v) {
  if (v.is_number()) return engine::Value(v.number());
  if (v.is_text()) return engine::Value(v.text());
  if (v.is_bool()) return engine::Value::boolean(v.boolean_value());
  if (v.is_error()) {
    if (auto code = engine::parse_error_text(v.error_text())) return engine::Value::error(*code);
    return engine::Value(v.error_text());
  }
  return engine::Value();
}

engine::Color to_engine(const host::Color& c) {
  return c.automatic ? engine::Color{} : engine::Color::from_rgb(c.rgb);
}
host::Color to_host(const engine::Color& c) {
  return {c.automatic, c.rgb};
}

engine::LineStyle to_engine(host::LineStyle l) {
  return static_cast<engine::LineStyle>(static_cast<int>(l));
}
host::LineStyle to_host(engine::LineStyle l) {
  return static_cast<host::LineStyle>(static_cast<int>(l));
}

engine::BorderWeight to_engine(host::BorderWeight w) {
  switch (w) {
    case host::BorderWeight::Hairline:
      return engine::BorderWeight::Hairline;
    case host::BorderWeight::Thin:
      return engine::BorderWeight::Thin;
    case host::BorderWeight::Medium:
      return engine::BorderWeight::Medium;
    case host::BorderWeight::Thick:
      return engine::BorderWeight::Thick;
  }
  return engine::BorderWeight::Thin;
}
host::BorderWeight to_host(engine::BorderWeight w) {
  switch (w) {
    case engine::BorderWeight::Hairline:
      return host::BorderWeight::Hairline;
    case engine::BorderWeight::Thin:
      return host::BorderWeight::Thin;
    case engine::BorderWeight::Medium:
      return host::BorderWeight::Medium;
    case engine::BorderWeight::Thick:
      return host::BorderWeight::Thick;
  }
  return host::BorderWeight::Thin;
}

std::string normalise_number_format(const std::string& code) {
  return code == "G/通用格式" || code.empty() ? "General" : code;
}

}  // namespace

// --- ScriptedUi -------------------------------------------------------------------------

host::Answer ScriptedUi::message_box(const std::string& text, int style, const std::string& title) {
  int buttons = style & 0xF;
  host::Answer answer = host::Answer::Ok;
  bool asked = buttons == host::mb::kYesNo || buttons == host::mb::kYesNoCancel ||
               buttons == host::mb::kOkCancel;
  if (asked) {
    if (!answers.empty()) {
      answer = answers.front();
      answers.pop_front();
    } else {
      answer = buttons == host::mb::kOkCancel ? host::Answer::Cancel : host::Answer::No;
    }
  }
  const char* names[] = {"", "ok", "cancel", "", "", "", "yes", "no"};
  records.push_back({"message", title.empty() ? host::kDefaultTitle : title, text, style,
                     names[static_cast<int>(answer)]});
  if (echo) std::cout << "【" << records.back().title << "】" << text << "\n";
  return answer;
}

std::optional<std::string> ScriptedUi::input_box(const std::string& prompt,
                                                 const std::string& title,
                                                 const std::string& default_text) {
  std::optional<std::string> answer;
  if (!inputs.empty()) {
    answer = inputs.front();
    inputs.pop_front();
  }
  (void)default_text;
  records.push_back({"input", title, prompt, 0, answer ? *answer : "cancel"});
  return answer;
}

void ScriptedUi::show_about(const host::AboutForm& form) {
  records.push_back({"about", form.caption, form.welcome + "\n" + form.version_label, 0, ""});
}

void ScriptedUi::open_address(const std::string& address) {
  opened_addresses.push_back(address);
  records.push_back({"open", "", address, 0, ""});
}

std::vector<std::string> ScriptedUi::messages() const {
  std::vector<std::string> out;
  for (const auto& r : records)
    if (r.kind == "message") out.push_back(r.text);
  return out;
}

// --- adapters ---------------------------------------------------------------------------

class WorkbookAdapter;
class BarAdapter;

class ButtonAdapter : public host::CommandButton {
 public:
  ButtonAdapter(WorkbookAdapter& wb, engine::Sheet& s, std::string name)
      : wb_(wb), sheet_(s), name_(std::move(name)) {}
  std::string name() const override { return name_; }
  std::string caption() const override { return find().caption; }
  std::string macro() const override { return find().macro; }
  bool visible() const override { return find().visible; }
  void set_visible(bool v) override { find().visible = v; }
  void set_name(const std::string& name) override {
    engine::CommandButton& b = find();
    for (const auto& other : sheet().buttons)
      if (&other != &b && host::same_name(other.name, name))
        throw host::HostError("工作表中已有名为“" + name + "”的按钮");
    b.name = name;
    name_ = name;
    sheet().workbook().saved = false;
  }
  void set_macro(const std::string& macro) override {
    find().macro = macro;
    sheet().workbook().saved = false;
  }

 private:
  engine::Sheet& sheet() const;
  engine::CommandButton& find() const {
    for (auto& b : sheet().buttons)
      if (b.name == name_) return b;
    throw host::HostError("命令按钮“" + name_ + "”已不存在");
  }
  WorkbookAdapter& wb_;
  engine::Sheet& sheet_;
  std::string name_;
};

struct EngineHost::Impl {
  EngineHost& self;
  host::Ui& ui;
  host::Settings settings;
  engine::Application engine;
  std::map<const engine::Workbook*, std::unique_ptr<WorkbookAdapter>> workbooks;
  engine::Workbook* this_workbook = nullptr;
  std::vector<std::pair<std::string, int>> print_requests;
  struct PrinterPort : host::Printer {
    Impl* impl;
    host::Printer* lent = nullptr;  // another host's printer, in place of the print command
    void print_file(const std::string& path, int copies, bool collate) override;
  } printer;
  std::vector<std::string> written_files;  // written, not yet taken
  std::vector<std::string> named_files;    // to be written, not written (yet)
  // Files written from the assistant workbook are no more readable than it is.
  unsigned mode_limit = fileio::kAnyMode;
  std::function<void()> assistant_saver;
  struct LabelPort : host::LabelDocuments {
    Impl* impl;
    void save(const host::LabelDocument& doc, const std::string& path) override {
      impl->note_named(path);
      guard([&] { save_label_document(doc, path, impl->mode_limit); });
      impl->note_written(path);
    }
  } labels;

  // The order files were first named in, which is the order they are told in (the
  // background finishes them in any order).
  std::map<std::string, std::uint64_t> name_order;
  // A file a command is to write besides the assistant workbook.
  void note_named(const std::string& path) {
    std::string absolute = normal_path(path);
    name_order.emplace(absolute, name_order.size());
    if (std::find(named_files.begin(), named_files.end(), absolute) == named_files.end())
      named_files.push_back(absolute);
  }
  std::vector<std::string> in_named_order(std::vector<std::string> files) {
    std::stable_sort(files.begin(), files.end(), [&](const std::string& a, const std::string& b) {
      return name_order[a] < name_order[b];
    });
    return files;
  }
  // A file a command wrote besides the assistant workbook, once until the record is
  // taken, however often saved meanwhile.
  void note_written(const std::string& path) {
    std::string absolute = normal_path(path);
    std::erase(named_files, absolute);
    if (std::find(written_files.begin(), written_files.end(), absolute) == written_files.end())
      written_files.push_back(absolute);
  }
  // The files the background saves have finished so far.
  void collect_finished(fileio::SaveQueue& queue) {
    for (const std::string& path : queue.take_finished())
      if (path != (this_workbook ? this_workbook->full_name() : std::string())) note_written(path);
  }

  Impl(EngineHost& h, host::Ui& u, host::Settings s) : self(h), ui(u), settings(std::move(s)) {
    printer.impl = this;
    labels.impl = this;
    if (settings.random_seed) engine.seed(*settings.random_seed);
  }
  WorkbookAdapter& adapter(engine::Workbook& wb);
  void forget(const engine::Workbook& wb) { workbooks.erase(&wb); }

  // While a command runs: files it saves are finished in the background (nested
  // begin/end pairs count as one).
  std::unique_ptr<fileio::SaveQueue> saves;
  int save_depth = 0;
  // Writes the workbook as it stands to `path`: queued while a command runs, else at once.
  void write_file(engine::Workbook& wb, const std::string& path, fileio::LinkAtPath link) {
    const bool report = &wb != this_workbook;
    const unsigned limit = report ? mode_limit : fileio::kAnyMode;
    if (report) note_named(path);
    if (!saves) {
      save_workbook_file(wb, path, link, limit);
      if (report) note_written(path);
      return;
    }
    saves->submit(fileio::prepare_xlsx(wb, path, link, limit));
    wb.set_file(path);
    wb.saved = true;
  }
  // A file still being written (or whose save is put off) is finished before anyone
  // reads it.
  void wait_for_file(const std::string& path);
  bool file_pending(const std::string& path) const;
  // Whether a save of `wb` may be put off until it is closed (WorkbookAdapter::save).
  bool can_put_off(const engine::Workbook& wb) const;
  // Closes `wb` and queues it whole to be prepared and written on a queue thread.
  void hand_over(engine::Workbook& wb, fileio::LinkAtPath link);
  static std::string normal_path(const std::string& path) {
    return std::filesystem::absolute(path).lexically_normal().string();
  }
  std::map<const engine::CommandBar*, std::unique_ptr<BarAdapter>> bars;
  BarAdapter& bar(engine::CommandBar& b);
};

class SheetAdapter : public host::Sheet {
 public:
  SheetAdapter(EngineHost::Impl& impl, WorkbookAdapter& wb, engine::Sheet& s)
      : impl_(impl), wb_(wb), sheet_(s) {}
  engine::Sheet& sheet() { return s(); }

  std::string name() const override { return s().name(); }
  void set_name(const std::string& name) override {
    guard([&] { s().workbook().rename_sheet(s(), name); });
  }
  host::Workbook& workbook() override;
  host::Visibility visibility() const override {
    return static_cast<host::Visibility>(s().visibility);
  }
  void set_visibility(host::Visibility v) override {
    guard([&] {
      if (v != host::Visibility::Visible) {
        std::size_t visible = 0;
        for (engine::Sheet* o : s().workbook().sheets())
          if (o != &s() && o->visibility == engine::Visibility::Visible) ++visible;
        if (visible == 0)
          throw engine::Error(
              "不能设置 Worksheet 类的 Visible 属性：工作簿中至少应含有一张可视工作表");
      }
      s().visibility = static_cast<engine::Visibility>(v);
      s().workbook().saved = false;
      if (v != host::Visibility::Visible && &s().workbook().active_sheet() == &s()) {
        for (engine::Sheet* o : s().workbook().sheets())
          if (o->visibility == engine::Visibility::Visible) {
            s().workbook().activate(*o);
            break;
          }
      }
    });
  }
  void select() override {
    if (s().visibility != engine::Visibility::Visible) {
      throw host::HostError("Worksheet 类的 Select 方法无效：工作表“" + s().name() + "”已隐藏");
    }
    s().workbook().activate(s());
    impl_.engine.activate(s().workbook());
  }
  void remove() override;
  void protect(const std::string& password, bool drawing_objects) override {
    s().protect(password, drawing_objects);
    s().workbook().saved = false;
  }
  void unprotect(const std::string& password) override {
    guard([&] { s().unprotect(password); });
    s().workbook().saved = false;
  }
  bool is_protected() const override { return s().protection().on; }

  host::Value value(std::int32_t row, std::int32_t col) override {
    return guard([&] {
      if (!engine::valid_pos(row, col)) throw engine::Error("单元格引用超出工作表范围");
      return to_host(s().value(row, col));
    });
  }
  host::Grid values(const host::Rect& r) override {
    return guard([&] {
      auto vals = s().values(to_engine(r));
      host::Grid g{r.row_count(), r.col_count(), {}};
      g.cells.reserve(vals.size());
      for (auto& v : vals) g.cells.push_back(to_host(std::move(v)));
      return g;
    });
  }
  std::vector<std::optional<double>> numbers(const host::Rect& r) override {
    return guard([&] { return s().numbers(to_engine(r)); });
  }
  bool may_hold_formulas(const host::Rect& r) override {
    return guard([&] { return s().holds_formula(to_engine(r)); });
  }
  void set_value(std::int32_t row, std::int32_t col, const host::Value& v) override {
    guard([&] {
      if (v.is_text() && v.text().size() > 1 && v.text()[0] == '=') {
        s().set_formula(row, col, v.text());
      } else {
        s().set_value(row, col, to_engine(v));
      }
    });
  }
  void set_values(const host::Rect& r, const host::Grid& g) override {
    guard([&] {
      if (g.rows != r.row_count() || g.cols != r.col_count() ||
          g.cells.size() != static_cast<std::size_t>(g.rows) * g.cols) {
        throw engine::Error("写入的数值个数与区域大小不一致");
      }
      bool formulas = false;
      for (const auto& v : g.cells)
        formulas = formulas || (v.is_text() && v.text().size() > 1 && v.text()[0] == '=');
      if (!formulas) {
        std::vector<engine::Value> vals;
        vals.reserve(g.cells.size());
        for (const auto& v : g.cells) vals.push_back(to_engine(v));
        s().set_values(to_engine(r), vals);
        return;
      }
      for (std::int32_t i = 0; i < g.rows; ++i)
        for (std::int32_t j = 0; j < g.cols; ++j) set_value(r.top + i, r.left + j, g.at(i, j));
    });
  }
  void set_formula_r1c1(const host::Rect& r, const std::string& text) override {
    guard([&] {
      engine::check_rect(to_engine(r));
      if (text.size() < 2 || text[0] != '=') {
        for (std::int32_t row = r.top; row <= r.bottom; ++row)
          for (std::int32_t col = r.left; col <= r.right; ++col) s().set_input(row, col, text);
        return;
      }
      // Relative references are offsets, so one parsed formula serves every cell.
      auto f = engine::formula::parse_r1c1(text, {r.top, r.left}, s().workbook().sheet_names());
      s().require_writable(to_engine(r));
      for (std::int32_t row = r.top; row <= r.bottom; ++row)
        for (std::int32_t col = r.left; col <= r.right; ++col)
          s().set_formula_ptr(row, col, engine::formula::moved(f, {r.top, r.left}, {row, col}));
    });
  }
  std::optional<std::string> formula_r1c1(std::int32_t row, std::int32_t col) override {
    return guard([&] { return s().formula_r1c1(row, col); });
  }
  std::optional<std::string> formula_a1(std::int32_t row, std::int32_t col) override {
    return guard([&] { return s().formula_a1(row, col); });
  }
  std::string text(std::int32_t row, std::int32_t col) override {
    return guard([&] { return s().displayed_text(row, col); });
  }
  host::Rect used_range() override { return to_host(s().used_range()); }
  std::pair<std::int32_t, std::int32_t> last_cell() override {
    auto c = s().last_cell();
    return {c.row, c.col};
  }

  void select_range(const host::Rect& r) override {
    guard([&] {
      engine::check_rect(to_engine(r));
      if (&s().workbook().active_sheet() != &s()) {
        throw engine::Error("Range 类的 Select 方法无效：工作表“" + s().name() + "”不是活动工作表");
      }
      s().selection = to_engine(r);
      s().active_cell = {r.top, r.left};
    });
  }
  host::Rect selection() override { return to_host(s().selection); }
  std::pair<std::int32_t, std::int32_t> active_cell() override {
    return {s().active_cell.row, s().active_cell.col};
  }
  void copy(const host::Rect& r) override {
    guard([&] { impl_.engine.copy(s(), to_engine(r)); });
  }
  void cut(const host::Rect& r) override {
    guard([&] { impl_.engine.cut(s(), to_engine(r)); });
  }
  void paste(std::int32_t row, std::int32_t col, host::PasteKind kind) override {
    guard([&] {
      impl_.engine.paste(s(), {row, col}, static_cast<engine::PasteKind>(static_cast<int>(kind)));
    });
  }
  void insert_cut_columns(std::int32_t col) override {
    guard([&] { impl_.engine.insert_cut_columns(s(), col); });
  }

  void insert(const host::Rect& r, host::Shift shift) override {
    guard([&] {
      s().insert_cells(to_engine(r), static_cast<engine::ShiftDirection>(static_cast<int>(shift)));
    });
  }
  void remove(const host::Rect& r, host::Shift shift) override {
    guard([&] {
      s().delete_cells(to_engine(r), static_cast<engine::ShiftDirection>(static_cast<int>(shift)));
    });
  }
  void delete_rows(const std::vector<std::int32_t>& rows) override {
    guard([&] { s().delete_row_set(rows); });
  }
  void insert_rows_before(
      const std::vector<std::pair<std::int32_t, std::int32_t>>& at_count) override {
    guard([&] { s().insert_rows_before(at_count); });
  }
  void clear_contents(const host::Rect& r) override {
    guard([&] { s().clear_contents(to_engine(r)); });
  }
  void clear_comments(const host::Rect& r) override {
    guard([&] { s().clear_comments(to_engine(r)); });
  }
  void fill_down(const host::Rect& r) override {
    guard([&] { s().fill_down(to_engine(r)); });
  }
  void fill_right(const host::Rect& r) override {
    guard([&] { s().fill_right(to_engine(r)); });
  }
  void auto_fill(const host::Rect& source, const host::Rect& target) override {
    guard([&] { s().auto_fill(to_engine(source), to_engine(target)); });
  }
  void data_series(const host::Rect& r, bool by_columns, double step,
                   std::optional<double> stop) override {
    guard([&] { s().data_series(to_engine(r), {by_columns, step, stop}); });
  }
  int replace(const host::Rect& r, const std::string& what, const std::string& replacement,
              bool whole_cell, bool match_case) override {
    return guard(
        [&] { return s().replace(to_engine(r), what, replacement, whole_cell, match_case); });
  }
  void sort(const host::Rect& r, const host::SortOptions& o) override {
    guard([&] {
      engine::SortSpec spec;
      for (const auto& k : o.keys)
        spec.keys.push_back(
            {k.index, k.descending ? engine::SortOrder::Descending : engine::SortOrder::Ascending});
      spec.header = o.header;
      spec.match_case = o.match_case;
      spec.top_to_bottom = o.top_to_bottom;
      s().sort(to_engine(r), spec);
    });
  }
  void set_comment(std::int32_t row, std::int32_t col, const std::string& text) override {
    guard([&] { s().set_comment(row, col, {text, host::kDefaultTitle}); });
  }
  std::optional<std::string> comment(std::int32_t row, std::int32_t col) override {
    auto it = s().comments().find({row, col});
    if (it == s().comments().end()) return std::nullopt;
    return it->second.text;
  }

  void set_font(const host::Rect& r, const host::FontChange& f) override {
    guard([&] {
      s().modify_style(to_engine(r), [&](engine::Style& st) {
        engine::Font& font = st.font;
        if (f.name) font.name = *f.name;
        if (f.size) font.size = *f.size;
        if (f.bold) font.bold = *f.bold;
        if (f.italic) font.italic = *f.italic;
        if (f.strikethrough) font.strikethrough = *f.strikethrough;
        if (f.superscript) font.superscript = *f.superscript;
        if (f.subscript) font.subscript = *f.subscript;
        if (f.outline) font.outline = *f.outline;
        if (f.shadow) font.shadow = *f.shadow;
        if (f.underline)
          font.underline = static_cast<engine::Underline>(static_cast<int>(*f.underline));
        if (f.color) font.color = to_engine(*f.color);
      });
    });
  }
  void set_alignment(const host::Rect& r, const host::AlignmentChange& a) override {
    guard([&] {
      if (a.indent && (*a.indent < 0 || *a.indent > 15))
        throw engine::Error("缩进量必须在 0 到 15 之间");
      if (a.orientation && (*a.orientation < -90 || *a.orientation > 90))
        throw engine::Error("文字方向必须在 -90 到 90 度之间");
      s().modify_style(to_engine(r), [&](engine::Style& st) {
        engine::Alignment& al = st.alignment;
        if (a.horizontal)
          al.horizontal = static_cast<engine::HAlign>(static_cast<int>(*a.horizontal));
        if (a.vertical) al.vertical = static_cast<engine::VAlign>(static_cast<int>(*a.vertical));
        if (a.wrap) al.wrap = *a.wrap;
        if (a.shrink_to_fit) al.shrink = *a.shrink_to_fit;
        if (a.indent) al.indent = static_cast<std::uint8_t>(*a.indent);
        if (a.orientation) al.rotation = static_cast<std::int16_t>(*a.orientation);
        if (a.reading_order)
          al.reading_order = static_cast<engine::ReadingOrder>(static_cast<int>(*a.reading_order));
      });
    });
  }
  void set_border(const host::Rect& r, host::BorderIndex index,
                  const host::BorderLine& line) override {
    guard([&] {
      engine::Border b{to_engine(line.line), to_engine(line.weight), to_engine(line.color)};
      if (line.line == host::LineStyle::None) b = engine::Border{};
      s().set_border(to_engine(r), static_cast<engine::BorderIndex>(static_cast<int>(index)), b);
    });
  }
  void set_fill(const host::Rect& r, std::optional<host::Color> color) override {
    guard([&] {
      s().modify_style(to_engine(r), [&](engine::Style& st) {
        st.fill = color ? engine::Fill{true, to_engine(*color)} : engine::Fill{};
      });
    });
  }
  void set_number_format(const host::Rect& r, const std::string& format) override {
    guard([&] { s().set_number_format(to_engine(r), normalise_number_format(format)); });
  }
  void set_locked(const host::Rect& r, bool locked) override {
    guard([&] { s().modify_style(to_engine(r), [&](engine::Style& st) { st.locked = locked; }); });
  }
  void set_list_validation(const host::Rect& r, const std::vector<std::string>& choices,
                           const std::string& error_title,
                           const std::string& error_message) override {
    guard([&] {
      // Longer texts make other programs refuse the whole file.
      if (engine::code_points(error_title) > 32 || engine::code_points(error_message) > 255)
        throw engine::Error("数据有效性的出错标题最多 32 个字符，提示信息最多 255 个字符");
      engine::DataValidation v = engine::list_validation({to_engine(r)}, choices);
      v.error_title = error_title;
      v.error_message = error_message;
      s().add_validation(std::move(v));
    });
  }
  std::vector<std::string> list_validation(std::int32_t row, std::int32_t col) override {
    const engine::DataValidation* v = s().validation_at(row, col);
    if (!v) return {};
    return engine::list_choices(*v).value_or(std::vector<std::string>{});
  }
  void merge(const host::Rect& r, bool merged) override {
    guard([&] {
      if (merged) {
        s().merge(to_engine(r));
      } else {
        s().unmerge(to_engine(r));
      }
    });
  }
  host::CellFormat format(std::int32_t row, std::int32_t col) override {
    const engine::Style& st = s().style(row, col);
    host::CellFormat f;
    f.font = {st.font.name,
              st.font.size,
              st.font.bold,
              st.font.italic,
              st.font.strikethrough,
              st.font.superscript,
              st.font.subscript,
              st.font.outline,
              st.font.shadow,
              static_cast<host::Underline>(std::min(2, static_cast<int>(st.font.underline))),
              to_host(st.font.color)};
    f.horizontal = static_cast<host::HAlign>(static_cast<int>(st.alignment.horizontal));
    f.vertical = static_cast<host::VAlign>(static_cast<int>(st.alignment.vertical));
    f.wrap = st.alignment.wrap;
    f.shrink_to_fit = st.alignment.shrink;
    f.locked = st.locked;
    f.indent = st.alignment.indent;
    f.orientation = st.alignment.rotation;
    f.reading_order = static_cast<host::ReadingOrder>(static_cast<int>(st.alignment.reading_order));
    f.number_format = st.number_format;
    if (st.fill.solid) f.fill = to_host(st.fill.color);
    return f;
  }
  host::BorderLine border(std::int32_t row, std::int32_t col, host::BorderIndex edge) override {
    const engine::Borders& b = s().style(row, col).borders;
    const engine::Border* e = nullptr;
    switch (edge) {
      case host::BorderIndex::DiagonalDown:
        e = &b.diagonal_down;
        break;
      case host::BorderIndex::DiagonalUp:
        e = &b.diagonal_up;
        break;
      case host::BorderIndex::EdgeLeft:
        e = &b.left;
        break;
      case host::BorderIndex::EdgeTop:
        e = &b.top;
        break;
      case host::BorderIndex::EdgeBottom:
        e = &b.bottom;
        break;
      case host::BorderIndex::EdgeRight:
        e = &b.right;
        break;
      default:
        throw host::HostError("单元格没有内部边框");
    }
    return {to_host(e->line), to_host(e->weight), to_host(e->color)};
  }
  void autofit_columns(std::int32_t first, std::int32_t last) override {
    guard([&] { s().autofit_columns(first, last); });
  }
  void autofit_rows(std::int32_t first, std::int32_t last) override {
    guard([&] { s().autofit_rows(first, last); });
  }
  double column_width(std::int32_t col) override { return s().column_width(col); }
  void set_column_width(std::int32_t col, double width) override {
    guard([&] { s().set_column_width(col, width); });
  }
  double row_height(std::int32_t row) override { return s().row_height(row); }
  void set_row_height(std::int32_t row, double height) override {
    guard([&] { s().set_row_height(row, height); });
  }

  host::PageSetup page_setup() override {
    const engine::PageSetup& p = s().page_setup;
    host::PageSetup h;
    h.paper_size = p.paper_size;
    h.orientation = p.orientation == engine::Orientation::Portrait ? host::Orientation::Portrait
                                                                   : host::Orientation::Landscape;
    h.left_margin = p.left_margin;
    h.right_margin = p.right_margin;
    h.top_margin = p.top_margin;
    h.bottom_margin = p.bottom_margin;
    h.header_margin = p.header_margin;
    h.footer_margin = p.footer_margin;
    h.center_horizontally = p.center_horizontally;
    h.center_vertically = p.center_vertically;
    h.left_header = p.left_header;
    h.center_header = p.center_header;
    h.right_header = p.right_header;
    h.left_footer = p.left_footer;
    h.center_footer = p.center_footer;
    h.right_footer = p.right_footer;
    h.print_title_rows = p.print_title_rows;
    h.print_title_columns = p.print_title_columns;
    h.print_gridlines = p.print_gridlines;
    h.zoom = p.zoom;
    h.row_breaks = p.row_breaks;
    return h;
  }
  void set_page_setup(const host::PageSetup& h) override {
    guard([&] {
      for (double m : {h.left_margin, h.right_margin, h.top_margin, h.bottom_margin,
                       h.header_margin, h.footer_margin})
        if (!(m >= 0 && m < 49 * 72))
          throw engine::Error("不能设置 PageSetup 类的边距属性：边距超出范围");
      for (const std::string* t : {&h.print_title_rows, &h.print_title_columns})
        if (!t->empty() && !engine::parse_a1_rect(*t))
          throw engine::Error("不能设置 PageSetup 类的打印标题：引用无效“" +
                              engine::quote_input(*t) + "”");
      if (h.zoom < 10 || h.zoom > 400)
        throw engine::Error("不能设置 PageSetup 类的 Zoom 属性：缩放比例必须在 10 到 400 之间");
      for (std::size_t i = 0; i < h.row_breaks.size(); ++i)
        if (h.row_breaks[i] < 2 || h.row_breaks[i] > engine::kMaxRows ||
            (i > 0 && h.row_breaks[i] <= h.row_breaks[i - 1]))
          throw engine::Error(
              "不能设置 HPageBreaks：分页行必须按顺序排列且在第 2 行到最后一行之间");
      engine::PageSetup& p = s().page_setup;
      p.paper_size = h.paper_size;
      p.orientation = h.orientation == host::Orientation::Portrait ? engine::Orientation::Portrait
                                                                   : engine::Orientation::Landscape;
      p.left_margin = h.left_margin;
      p.right_margin = h.right_margin;
      p.top_margin = h.top_margin;
      p.bottom_margin = h.bottom_margin;
      p.header_margin = h.header_margin;
      p.footer_margin = h.footer_margin;
      p.center_horizontally = h.center_horizontally;
      p.center_vertically = h.center_vertically;
      p.left_header = h.left_header;
      p.center_header = h.center_header;
      p.right_header = h.right_header;
      p.left_footer = h.left_footer;
      p.center_footer = h.center_footer;
      p.right_footer = h.right_footer;
      p.print_title_rows = h.print_title_rows;
      p.print_title_columns = h.print_title_columns;
      p.print_gridlines = h.print_gridlines;
      // A scale set anew replaces fitting the sheet to pages, as in a spreadsheet.
      if (h.zoom != p.zoom) p.fit_to_pages = false;
      p.zoom = h.zoom;
      p.row_breaks = h.row_breaks;
      s().workbook().saved = false;
    });
  }

  host::CommandButton* button(const std::string& name) override {
    for (auto& b : s().buttons)
      if (host::same_name(b.name, name)) return &button_adapter(b.name);
    return nullptr;
  }
  std::vector<host::CommandButton*> buttons() override {
    std::vector<host::CommandButton*> out;
    for (auto& b : s().buttons) out.push_back(&button_adapter(b.name));
    return out;
  }
  host::CommandButton& add_button(const std::string& name, const std::string& caption,
                                  const std::string& macro, bool visible) override {
    if (button(name))
      throw host::HostError("工作表中已有名为“" + host::quote_input(name) + "”的按钮");
    s().buttons.push_back({name, caption, macro, visible});
    s().workbook().saved = false;
    return button_adapter(name);
  }
  void set_background(const std::string& image_bytes, const std::string& type) override {
    s().background_image = image_bytes;
    s().background_image_type = type;
    s().workbook().saved = false;
  }
  bool has_background() override { return !s().background_image.empty(); }
  bool can_add_charts() override { return true; }
  void add_chart(const host::ChartSpec& c) override;
  std::vector<host::ChartSpec> charts() override;

 private:
  ButtonAdapter& button_adapter(const std::string& name) {
    auto& slot = buttons_[name];
    // An adapter whose button was renamed since serves the new name only; it stays
    // alive for whoever holds it.
    if (slot && slot->name() != name) renamed_buttons_.push_back(std::move(slot));
    if (!slot) slot = std::make_unique<ButtonAdapter>(wb_, s(), name);
    return *slot;
  }
  // The engine's sheet, once a save put off by its workbook is made (see
  // WorkbookAdapter::settle): every use of the sheet goes through here.
  engine::Sheet& s() const;

  EngineHost::Impl& impl_;
  WorkbookAdapter& wb_;
  engine::Sheet& sheet_;
  std::map<std::string, std::unique_ptr<ButtonAdapter>> buttons_;
  std::vector<std::unique_ptr<ButtonAdapter>> renamed_buttons_;
};

class WorkbookAdapter : public host::Workbook {
 public:
  WorkbookAdapter(EngineHost::Impl& impl, engine::Workbook& wb) : impl_(impl), book_(wb) {}
  engine::Workbook& book() { return wb(); }

  SheetAdapter& adapter(engine::Sheet& s) {
    auto& slot = sheets_[&s];
    if (!slot) slot = std::make_unique<SheetAdapter>(impl_, *this, s);
    return *slot;
  }
  void forget(engine::Sheet& s) { sheets_.erase(&s); }

  std::string name() const override { return wb().name(); }
  std::string path() const override { return wb().path(); }
  std::string full_name() const override { return wb().full_name(); }
  void save() override {
    if (wb().path().empty())
      throw host::HostError("工作簿“" + wb().name() + "”尚未保存过，请使用另存为");
    if (&wb() == impl_.this_workbook && impl_.assistant_saver) return impl_.assistant_saver();
    owed_ = false;
    if (impl_.can_put_off(book_)) {
      // Most reports are closed right after their save: put off, the file is made on
      // the save queue's threads from the closed workbook (see close and settle).
      impl_.note_named(book_.full_name());
      book_.saved = true;
      put_off_ = true;
      return;
    }
    guard([&] { impl_.write_file(wb(), wb().full_name(), link_); });
  }
  void save_as(const std::string& path_in) override {
    std::string path = path_in;
    std::filesystem::path p(path);
    if (!p.has_extension() || (p.extension() != ".xlsx" && p.extension() != ".xlsm"))
      path += ".xlsx";
    // Onto its own file a link there stays the user's way to it; any other name is
    // written as a file of its own.
    if (EngineHost::Impl::normal_path(path) != wb().full_name())
      link_ = fileio::LinkAtPath::Replace;
    if (impl_.engine.display_alerts && (std::filesystem::exists(path) ||
                                        impl_.file_pending(EngineHost::Impl::normal_path(path)))) {
      auto answer = impl_.ui.message_box("此位置中已经存在名为“" +
                                             std::filesystem::path(path).filename().string() +
                                             "”的文件。是否替换该文件？",
                                         host::mb::kYesNo | host::mb::kExclamation, "");
      if (answer != host::Answer::Yes)
        throw host::HostError("Workbook 类的 SaveAs 方法无效：用户取消了保存");
    }
    if (impl_.saves) {
      // While a command runs the file is written once, when the workbook is saved or
      // closed; here it is only checked that it can be.
      guard([&] { fileio::check_can_save(path, link_); });
      wb().set_file(EngineHost::Impl::normal_path(path));
      wb().saved = true;
      owed_ = true;
      if (&wb() != impl_.this_workbook) impl_.note_named(path);
      return;
    }
    guard([&] { impl_.write_file(wb(), path, link_); });
  }
  // Writes a file named by save_as and not written since, and a save put off.
  void write_owed() {
    settle();
    if (!owed_) return;
    guard([&] { impl_.write_file(book_, book_.full_name(), link_); });
    owed_ = false;
  }
  // A save put off is made now, from the workbook as it was saved: before anything
  // else reads or changes it.
  void settle() const {
    if (!put_off_) return;
    put_off_ = false;
    guard([&] { impl_.write_file(book_, book_.full_name(), link_); });
  }
  // True while a save of `path` is put off here.
  bool puts_off(const std::string& path) const { return put_off_ && book_.full_name() == path; }
  void close() override {
    const engine::Workbook* key = &book_;
    if (put_off_) {
      // Nothing was asked of it since its save: the save queue takes the workbook.
      put_off_ = false;
      std::string failure;
      try {
        guard([&] { impl_.hand_over(book_, link_); });
      } catch (const host::HostError& e) {
        failure = e.what();
      }
      impl_.forget(*key);  // destroys this adapter: nothing may follow
      if (!failure.empty()) throw host::HostError(failure);
      return;
    }
    write_owed();
    if (impl_.this_workbook == &book_) impl_.this_workbook = nullptr;
    guard([&] { impl_.engine.close_workbook(book_); });
    impl_.forget(*key);  // destroys this adapter: nothing may follow
  }
  bool saved() const override { return wb().saved; }
  void set_saved(bool s) override { wb().saved = s; }
  std::int32_t sheet_count() override { return static_cast<std::int32_t>(wb().sheet_count()); }
  host::Sheet& sheet(std::int32_t index) override {
    if (index < 1 || index > sheet_count())
      throw host::HostError("下标越界：工作簿中没有第 " + std::to_string(index) + " 张工作表");
    return adapter(wb().sheet(static_cast<std::size_t>(index - 1)));
  }
  host::Sheet& sheet(const std::string& name) override {
    return guard([&]() -> host::Sheet& { return adapter(wb().sheet_named(name)); });
  }
  host::Sheet* find_sheet(const std::string& name) override {
    engine::Sheet* s = wb().find_sheet(name);
    return s ? &adapter(*s) : nullptr;
  }
  host::Sheet& active_sheet() override {
    return guard([&]() -> host::Sheet& { return adapter(wb().active_sheet()); });
  }
  host::Sheet& add_sheet() override {
    return guard([&]() -> host::Sheet& {
      engine::Sheet* before = nullptr;
      try {
        before = &wb().active_sheet();
      } catch (const engine::Error&) {
      }
      return adapter(wb().add_sheet(before));
    });
  }
  host::Sheet& add_sheet_after(host::Sheet& after) override {
    return guard([&]() -> host::Sheet& {
      return adapter(wb().add_sheet_after(static_cast<SheetAdapter&>(after).sheet()));
    });
  }
  host::Sheet& copy_sheet(host::Sheet& source, host::Sheet& before) override {
    return guard([&]() -> host::Sheet& {
      auto& src = static_cast<SheetAdapter&>(source).sheet();
      auto& bef = static_cast<SheetAdapter&>(before).sheet();
      return adapter(wb().copy_sheet(src, &bef));
    });
  }
  void print_selected(int copies, bool collate) override {
    if (copies < 1) throw host::HostError("打印份数必须至少为 1");
    write_owed();
    guard([&] { impl_.wait_for_file(wb().full_name()); });
    impl_.printer.print_file(wb().full_name(), copies, collate);
  }
  std::vector<std::string> unkept_features() override { return wb().unkept_features; }
  host::Sheet& add_pivot_table(const host::PivotTableSpec& spec, host::Rect& table) override {
    return guard([&]() -> host::Sheet& {
      engine::Sheet& source = wb().sheet_named(spec.source_sheet);
      engine::PivotSpec p{to_engine(spec.source),
                          spec.row_field,
                          spec.column_field,
                          spec.data_field,
                          {spec.row, spec.col}};
      engine::Sheet* before = nullptr;
      try {
        before = &wb().active_sheet();
      } catch (const engine::Error&) {
      }
      engine::Sheet& dest = wb().add_sheet(before);
      try {
        table = to_host(engine::build_count_pivot(source, p, dest));
      } catch (...) {
        wb().delete_sheet(dest);  // a refused table leaves no empty sheet behind
        throw;
      }
      return adapter(dest);
    });
  }

 private:
  EngineHost::Impl& impl_;
  // The engine's workbook, once a save put off is made: every use goes through here
  // but those of save and close, which know of the put-off save.
  engine::Workbook& wb() const {
    settle();
    return book_;
  }

  engine::Workbook& book_;
  std::map<const engine::Sheet*, std::unique_ptr<SheetAdapter>> sheets_;
  bool owed_ = false;  // named by save_as, not yet written
  // Saved while a command runs and not yet prepared: handed to the save queue when
  // closed next, or prepared here as soon as anything else is asked of it.
  mutable bool put_off_ = false;
  // Saved again where it was opened, a link there is followed; a file named by
  // save_as replaces whatever link stands at its name.
  fileio::LinkAtPath link_ = fileio::LinkAtPath::Follow;
};

engine::Sheet& SheetAdapter::s() const {
  wb_.settle();
  return sheet_;
}

engine::Sheet& ButtonAdapter::sheet() const {
  wb_.settle();
  return sheet_;
}

bool EngineHost::Impl::can_put_off(const engine::Workbook& wb) const {
  if (!saves || &wb == this_workbook) return false;
  // A formula's value is computed by the application, which the queue's threads must
  // not touch; and cut cells still leave the workbook when they are pasted.
  if (wb.formula_cells() > 0) return false;
  if (engine.clipboard && engine.clipboard->cut)
    for (const engine::Sheet* s : wb.sheets())
      if (s->id() == engine.clipboard->sheet) return false;
  return true;
}

void EngineHost::Impl::hand_over(engine::Workbook& wb, fileio::LinkAtPath link) {
  const std::string path = wb.full_name();
  saves->submit(engine.release_workbook(wb), path, link, mode_limit);
}

bool EngineHost::Impl::file_pending(const std::string& path) const {
  for (const auto& [wb, adapter] : workbooks)
    if (adapter->puts_off(path)) return true;
  return saves && saves->pending(path);
}

void EngineHost::Impl::wait_for_file(const std::string& path) {
  if (!saves) return;
  const std::string normal = normal_path(path);
  for (const auto& [wb, adapter] : workbooks)
    if (adapter->puts_off(normal)) adapter->settle();
  saves->wait_for(normal);
}

host::Workbook& SheetAdapter::workbook() {
  return wb_;
}

void SheetAdapter::add_chart(const host::ChartSpec& c) {
  if (c.series.empty()) throw host::HostError("图表至少需要一个数据系列");
  if (!engine::valid_pos(c.row, c.col) || !(c.width > 0) || !(c.height > 0))
    throw host::HostError("图表的位置或大小无效");
  engine::Chart chart;
  chart.title = c.title;
  chart.category_axis_title = c.category_axis_title;
  chart.value_axis_title = c.value_axis_title;
  chart.anchor = {c.row, c.col};
  chart.width = c.width;
  chart.height = c.height;
  chart.data_labels = c.data_labels;
  chart.legend = c.legend;
  chart.upright_labels = c.upright_labels;
  for (const host::ChartSeries& hs : c.series) {
    guard([&] {
      engine::check_rect(to_engine(hs.categories));
      engine::check_rect(to_engine(hs.values));
    });
    engine::ChartSeries es;
    es.name = hs.name;
    es.categories = to_engine(hs.categories);
    es.values = to_engine(hs.values);
    es.reference_point = hs.reference_point;
    es.reference_label = hs.reference_label;
    chart.series.push_back(std::move(es));
  }
  s().charts.push_back(std::move(chart));
  s().workbook().saved = false;
}

std::vector<host::ChartSpec> SheetAdapter::charts() {
  std::vector<host::ChartSpec> out;
  for (const engine::Chart& e : s().charts) {
    host::ChartSpec c;
    c.title = e.title;
    c.category_axis_title = e.category_axis_title;
    c.value_axis_title = e.value_axis_title;
    c.row = e.anchor.row;
    c.col = e.anchor.col;
    c.width = e.width;
    c.height = e.height;
    c.data_labels = e.data_labels;
    c.legend = e.legend;
    c.upright_labels = e.upright_labels;
    for (const engine::ChartSeries& es : e.series) {
      host::ChartSeries hs;
      hs.name = es.name;
      hs.categories = to_host(es.categories);
      hs.values = to_host(es.values);
      hs.reference_point = es.reference_point;
      hs.reference_label = es.reference_label;
      c.series.push_back(std::move(hs));
    }
    out.push_back(std::move(c));
  }
  return out;
}

void SheetAdapter::remove() {
  if (impl_.engine.display_alerts) {
    auto answer = impl_.ui.message_box(
        "工作表“" + s().name() + "”中可能存在数据。要永久删除这些数据，请单击“删除”。",
        host::mb::kOkCancel | host::mb::kExclamation, "");
    if (answer != host::Answer::Ok) return;
  }
  engine::Sheet& sheet = s();
  WorkbookAdapter& wb = wb_;
  guard([&] { sheet.workbook().delete_sheet(sheet); });
  wb.forget(sheet);  // destroys this adapter: nothing may follow
}

WorkbookAdapter& EngineHost::Impl::adapter(engine::Workbook& wb) {
  auto& slot = workbooks[&wb];
  if (!slot) slot = std::make_unique<WorkbookAdapter>(*this, wb);
  return *slot;
}

void EngineHost::Impl::PrinterPort::print_file(const std::string& path, int copies, bool collate) {
  if (lent) return lent->print_file(path, copies, collate);
  if (impl->settings.print_command.empty()) {
    impl->print_requests.push_back({path, copies});
    return;
  }
  guard([&] { run_print_command(impl->settings.print_command, path, copies); });
}

// --- menus --------------------------------------------------------------------------------

class ControlAdapter : public host::CommandBarControl {
 public:
  explicit ControlAdapter(engine::Control& c) : c_(c) {}
  int type() const override { return static_cast<int>(c_.type); }
  std::string caption() const override { return c_.caption; }
  void set_caption(const std::string& c) override { c_.caption = c; }
  std::string on_action() const override { return c_.on_action; }
  void set_on_action(const std::string& a) override { c_.on_action = a; }
  bool begin_group() const override { return c_.begin_group; }
  void set_begin_group(bool b) override { c_.begin_group = b; }
  bool enabled() const override { return c_.enabled; }
  void set_enabled(bool e) override { c_.enabled = e; }
  bool temporary() const override { return c_.temporary; }
  int count() override { return static_cast<int>(c_.controls.size()); }
  host::CommandBarControl& control(int index) override {
    if (index < 1 || index > count())
      throw host::HostError("下标越界：菜单“" + c_.caption + "”没有第 " + std::to_string(index) +
                            " 项");
    return child(*c_.controls[static_cast<std::size_t>(index - 1)]);
  }
  host::CommandBarControl& add(int type, bool temporary) override {
    if (c_.type != engine::ControlType::Popup) throw host::HostError("只能向弹出式菜单添加控件");
    return child(c_.add(checked_type(type), temporary));
  }
  static engine::ControlType checked_type(int type) {
    if (type != 1 && type != 10) throw host::HostError("无效的控件类型：" + std::to_string(type));
    return static_cast<engine::ControlType>(type);
  }

 private:
  ControlAdapter& child(engine::Control& c) {
    auto& slot = children_[&c];
    if (!slot) slot = std::make_unique<ControlAdapter>(c);
    return *slot;
  }
  engine::Control& c_;
  std::map<const engine::Control*, std::unique_ptr<ControlAdapter>> children_;
};

class BarAdapter : public host::CommandBar {
 public:
  explicit BarAdapter(engine::CommandBar& b) : b_(b) {}
  std::string name() const override { return b_.name; }
  int count() override { return static_cast<int>(b_.controls.size()); }
  host::CommandBarControl& control(int index) override {
    return guard([&]() -> host::CommandBarControl& {
      return child(b_.control(static_cast<std::size_t>(index)));
    });
  }
  host::CommandBarControl& add(int type, bool temporary) override {
    return child(b_.add(ControlAdapter::checked_type(type), temporary));
  }

 private:
  ControlAdapter& child(engine::Control& c) {
    auto& slot = children_[&c];
    if (!slot) slot = std::make_unique<ControlAdapter>(c);
    return *slot;
  }
  engine::CommandBar& b_;
  std::map<const engine::Control*, std::unique_ptr<ControlAdapter>> children_;
};

// --- EngineHost ---------------------------------------------------------------------------

BarAdapter& EngineHost::Impl::bar(engine::CommandBar& b) {
  auto& slot = bars[&b];
  if (!slot) slot = std::make_unique<BarAdapter>(b);
  return *slot;
}

EngineHost::EngineHost(host::Ui& ui, host::Settings settings)
    : impl_(std::make_unique<Impl>(*this, ui, std::move(settings))) {}

EngineHost::~EngineHost() = default;

engine::Application& EngineHost::engine() {
  return impl_->engine;
}

engine::Workbook& EngineHost::engine_workbook(host::Workbook& wb) {
  return dynamic_cast<WorkbookAdapter&>(wb).book();
}

host::Workbook& EngineHost::open(const std::string& path) {
  guard([&] { impl_->wait_for_file(path); });
  engine::Workbook& wb =
      guard([&]() -> engine::Workbook& { return open_workbook_file(impl_->engine, path); });
  impl_->this_workbook = &wb;
  // The owner may always rewrite the reports; nobody else gets more than the workbook gives.
  impl_->mode_limit = fileio::file_mode(path) | 0200;
  return impl_->adapter(wb);
}

host::Workbook& EngineHost::open_copy(const std::string& file, const std::string& original) {
  host::Workbook& book = open(file);
  engine::Workbook& wb = engine_workbook(book);
  wb.set_file(original);
  // Saving it would write the copy over the original.
  impl_->assistant_saver = [] {
    throw host::HostError("这份助手工作簿只是副本，不能保存：请在原窗口中保存");
  };
  // A workbook never saved has no file whose permissions could say more.
  impl_->mode_limit = std::filesystem::path(original).is_absolute()
                          ? fileio::file_mode(original) | 0200
                          : fileio::kAnyMode;
  return book;
}

host::Workbook& EngineHost::create_assistant() {
  engine::Workbook& wb = impl_->engine.add_workbook();
  impl_->this_workbook = &wb;
  return impl_->adapter(wb);
}

std::vector<std::string> EngineHost::take_written_files() {
  if (impl_->saves) impl_->collect_finished(*impl_->saves);
  return impl_->in_named_order(std::exchange(impl_->written_files, {}));
}

std::vector<std::string> EngineHost::take_unwritten_files() {
  return impl_->in_named_order(std::exchange(impl_->named_files, {}));
}

void EngineHost::set_assistant_saver(std::function<void()> saver) {
  impl_->assistant_saver = std::move(saver);
}

void EngineHost::write_assistant() {
  engine::Workbook* wb = impl_->this_workbook;
  if (!wb) throw host::HostError("没有正在运行宏的工作簿");
  if (wb->path().empty())
    throw host::HostError("工作簿“" + wb->name() + "”尚未保存过，请使用另存为");
  // Not in the background: the caller goes on only once the file is in place.
  guard([&] { save_workbook_file(*wb, wb->full_name()); });
}

void EngineHost::set_printer(host::Printer* printer) {
  impl_->printer.lent = printer;
}

const std::vector<std::pair<std::string, int>>& EngineHost::print_requests() const {
  return impl_->print_requests;
}

std::string EngineHost::version() const {
  return impl_->engine.version;
}
int EngineHost::build() const {
  return impl_->engine.build;
}
void EngineHost::set_version(const std::string& v, int b) {
  impl_->engine.version = v;
  impl_->engine.build = b;
}
std::string EngineHost::caption() const {
  return impl_->engine.caption;
}
void EngineHost::set_caption(const std::string& c) {
  impl_->engine.caption = c;
}
bool EngineHost::screen_updating() const {
  return impl_->engine.screen_updating;
}
void EngineHost::set_screen_updating(bool on) {
  impl_->engine.screen_updating = on;
}
bool EngineHost::display_alerts() const {
  return impl_->engine.display_alerts;
}
void EngineHost::set_display_alerts(bool on) {
  impl_->engine.display_alerts = on;
}
void EngineHost::clear_cut_copy_mode() {
  impl_->engine.clipboard.reset();
}
int EngineHost::sheets_in_new_workbook() const {
  return impl_->engine.sheets_in_new_workbook;
}
void EngineHost::set_sheets_in_new_workbook(int n) {
  if (n < 1 || n > 255) throw host::HostError("新工作簿内的工作表数必须在 1 到 255 之间");
  impl_->engine.sheets_in_new_workbook = n;
}
double EngineHost::inches_to_points(double inches) const {
  return engine::Application::inches_to_points(inches);
}
bool EngineHost::is_number(const host::Value& v) const {
  return v.is_number();
}

host::Workbook& EngineHost::active_workbook() {
  engine::Workbook* wb = impl_->engine.active_workbook();
  if (!wb) throw host::HostError("没有活动工作簿");
  return impl_->adapter(*wb);
}

host::Workbook& EngineHost::this_workbook() {
  if (!impl_->this_workbook) throw host::HostError("没有正在运行宏的工作簿");
  return impl_->adapter(*impl_->this_workbook);
}

host::Workbook& EngineHost::add_workbook() {
  return impl_->adapter(impl_->engine.add_workbook());
}

std::vector<host::Workbook*> EngineHost::workbooks() {
  std::vector<host::Workbook*> out;
  for (std::size_t i = 0; i < impl_->engine.workbook_count(); ++i)
    out.push_back(&impl_->adapter(impl_->engine.workbook(i)));
  return out;
}

void EngineHost::begin_background_saves() {
  if (impl_->save_depth++ > 0) return;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  impl_->saves = std::make_unique<fileio::SaveQueue>(impl_->settings.save_threads.value_or(cores));
}

void EngineHost::end_background_saves() {
  if (impl_->save_depth == 0 || --impl_->save_depth > 0) return;
  // Files named by save_as and still open are written as they stand.
  std::vector<WorkbookAdapter*> owing;
  for (auto& [wb, adapter] : impl_->workbooks) owing.push_back(adapter.get());
  std::string failure;
  for (WorkbookAdapter* a : owing) {
    try {
      a->write_owed();
    } catch (const host::HostError& e) {
      if (failure.empty()) failure = e.what();
    }
  }
  std::unique_ptr<fileio::SaveQueue> saves = std::move(impl_->saves);
  try {
    saves->wait_all();
  } catch (const engine::Error& e) {
    if (failure.empty()) failure = e.what();
  }
  impl_->collect_finished(*saves);
  saves.reset();
  if (!failure.empty()) throw host::HostError(failure);
}

void EngineHost::quit() {
  quit_requested_ = true;
  impl_->engine.remove_temporary_controls();
}

host::CommandBar& EngineHost::menu_bar() {
  return impl_->bar(impl_->engine.menu_bar());
}

host::CommandBar& EngineHost::command_bar(const std::string& name) {
  engine::CommandBar* bar = impl_->engine.command_bar(name);
  if (!bar) throw host::HostError("下标越界：没有名为“" + host::quote_input(name) + "”的命令栏");
  return impl_->bar(*bar);
}

double EngineHost::random() {
  return impl_->engine.random();
}
std::uint64_t EngineHost::random_seed() const {
  return impl_->engine.seed_used();
}
bool EngineHost::random_used() const {
  return impl_->engine.random_draws() > 0;
}
host::Ui& EngineHost::ui() {
  return impl_->ui;
}
host::Printer& EngineHost::printer() {
  return impl_->printer;
}
host::LabelDocuments& EngineHost::labels() {
  return impl_->labels;
}
const host::Settings& EngineHost::settings() const {
  return impl_->settings;
}

}  // namespace app
