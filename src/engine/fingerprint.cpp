#include "engine/fingerprint.hpp"

#include <bit>
#include <string_view>

#include "engine/formula/ast.hpp"
#include "engine/formula/shapes.hpp"
#include "engine/sheet_impl.hpp"

namespace engine {

namespace {

// 64 bits over the words fed in; texts by their own hash, formulas by their structure.
class Hasher {
 public:
  void text(const std::string& s) {
    num(static_cast<std::int64_t>(s.size()));
    num(static_cast<std::int64_t>(std::hash<std::string_view>{}(s)));
  }
  void num(std::int64_t v) { formula::mix_hash(h_, static_cast<std::uint64_t>(v)); }
  void real(double d) { num(static_cast<std::int64_t>(std::bit_cast<std::uint64_t>(d))); }
  // Each parsed tree keeps its hash, so cells of one shape cost one word each.
  void formula(const formula::Formula& f) {
    num(static_cast<std::int64_t>(formula::shape_hash(f)));
  }
  std::uint64_t value() const { return h_; }

 private:
  std::uint64_t h_ = 0xcbf29ce484222325ULL;
};

void hash_page_setup(Hasher& h, const PageSetup& p) {
  h.num(p.paper_size);
  h.num(static_cast<int>(p.orientation));
  for (double m : {p.left_margin, p.right_margin, p.top_margin, p.bottom_margin, p.header_margin,
                   p.footer_margin})
    h.real(m);
  h.num(p.center_horizontally * 2 + p.center_vertically + p.print_gridlines * 4);
  for (const std::string* t :
       {&p.left_header, &p.center_header, &p.right_header, &p.left_footer, &p.center_footer,
        &p.right_footer, &p.print_title_rows, &p.print_title_columns})
    h.text(*t);
  h.num(p.zoom);
  for (std::int32_t row : p.row_breaks) h.num(row);
  for (std::int32_t col : p.col_breaks) h.num(col);
}

void hash_sheet(Hasher& h, const Sheet& s) {
  h.text(s.name());
  h.num(static_cast<int>(s.visibility));
  const Protection& pr = s.protection();
  h.num(pr.on * 8 + pr.drawing_objects * 4 + pr.contents * 2 + pr.scenarios);
  h.num(pr.password_hash);
  hash_page_setup(h, s.page_setup);
  for (const CommandButton& b : s.buttons) {
    h.text(b.name);
    h.text(b.caption);
    h.text(b.macro);
    h.num(b.visible);
  }
  for (const DataValidation& v : s.validations) {
    for (const Rect& r : v.ranges) h.num(r.top), h.num(r.left), h.num(r.bottom), h.num(r.right);
    h.num(static_cast<int>(v.kind) * 64 + static_cast<int>(v.op) * 4 + static_cast<int>(v.alert));
    h.num(v.allow_blank * 8 + v.in_cell_dropdown * 4 + v.show_input * 2 + v.show_error);
    for (const std::string* t : {&v.formula1, &v.formula2, &v.input_title, &v.input_message,
                                 &v.error_title, &v.error_message})
      h.text(*t);
  }
  h.num(-3);
  for (const ConditionalFormat& c : s.conditional_formats) {
    for (const Rect& r : c.ranges) h.num(r.top), h.num(r.left), h.num(r.bottom), h.num(r.right);
    for (const ConditionalRule& rule : c.rules) {
      h.num(static_cast<int>(rule.kind) * 16 + static_cast<int>(rule.op));
      for (const std::string& f : rule.formulas) h.text(f);
      const FormatChange& f = rule.format;
      auto tri = [](const std::optional<bool>& b) { return b ? static_cast<int>(*b) : 2; };
      h.num(tri(f.bold) * 9 + tri(f.italic) * 3 + tri(f.strikethrough));
      h.num(f.underline ? static_cast<int>(*f.underline) : -1);
      h.num(f.font_color ? f.font_color->rgb + (f.font_color->automatic << 24) : -1);
      h.num(f.fill_color ? f.fill_color->rgb + (f.fill_color->automatic << 24) : -1);
      h.text(f.number_format);
      h.num(rule.stop_if_true * 1000000 + rule.has_format * 100000 + rule.priority);
      h.text(rule.type);
      for (const auto& [name, value] : rule.attributes) h.text(name), h.text(value);
      h.text(rule.body);
      h.text(rule.ext_id);
    }
  }
  for (const ExtConditionalFormat& c : s.ext_conditional_formats) {
    for (const Rect& r : c.ranges) h.num(r.top), h.num(r.left), h.num(r.bottom), h.num(r.right);
    for (const std::string& f : c.formulas) h.text(f);
    for (const std::string& x : c.xml) h.text(x);
    for (const auto& [name, value] : c.attributes) h.text(name), h.text(value);
  }
  for (const SparklineGroup& g : s.sparkline_groups) {
    for (const auto& [name, value] : g.attributes) h.text(name), h.text(value);
    h.text(g.colors), h.text(g.date_range);
    for (const Sparkline& l : g.sparklines)
      h.text(l.source), h.num(l.place.row), h.num(l.place.col);
  }
  auto attributes = [&](const std::vector<std::pair<std::string, std::string>>& all) {
    for (const auto& [name, value] : all) h.text(name), h.text(value);
  };
  attributes(s.scenarios.attributes);
  for (const Rect& r : s.scenarios.result_cells)
    h.num(r.top), h.num(r.left), h.num(r.bottom), h.num(r.right);
  for (const Scenario& sc : s.scenarios.list) {
    attributes(sc.attributes);
    for (const ScenarioCell& c : sc.cells) h.num(c.cell.row), h.num(c.cell.col), h.text(c.value);
  }
  h.num(-4);
  h.text(s.background_image);
  h.real(s.default_column_width);
  h.real(s.default_row_height);
  for (const auto& [c, w] : s.column_widths()) h.num(c), h.real(w);
  h.num(-1);
  for (const auto& [r, ht] : s.row_heights()) h.num(r), h.real(ht);
  h.num(-2);
  for (const auto& [c, st] : s.column_styles()) h.num(c), h.num(st);
  for (const auto& [r, st] : s.row_styles()) h.num(r), h.num(st);
  h.num(s.sheet_style());
  for (const Rect& m : s.merged_areas())
    h.num(m.top), h.num(m.left), h.num(m.bottom), h.num(m.right);
  for (const auto& [pos, c] : s.comments()) {
    h.num(pos.first), h.num(pos.second), h.text(c.text);
    for (const CommentRun& r : c.runs) h.text(r.font), h.text(r.text);
    h.num(c.visible), h.real(c.width), h.real(c.height);
  }
  // The cells, a row at a time: a word for each cell's place, kind and style, one for its
  // content. Texts by their interned id (one per distinct text in the process).
  const Sheet::Impl& im = s.impl();
  for (std::size_t r = 0; r < im.rows.size(); ++r) {
    const auto& cells = im.rows[r].cells;
    if (cells.empty()) continue;
    h.num(static_cast<std::int64_t>(r));
    h.num(static_cast<std::int64_t>(cells.size()));
    for (const CellEntry& e : cells) {
      const bool small = e.kind == CellKind::Bool || e.kind == CellKind::Error;
      h.num(static_cast<std::int64_t>(
          std::uint64_t{e.col0} | std::uint64_t{static_cast<std::uint8_t>(e.kind)} << 16 |
          std::uint64_t{small ? e.small : std::uint8_t{0}} << 24 | std::uint64_t{e.style} << 32));
      switch (e.kind) {
        case CellKind::Number:
          h.real(e.data.number);
          break;
        case CellKind::Text:
          h.num(e.data.id);
          break;
        case CellKind::Formula:
          h.formula(*im.slots[e.data.id].formula);
          break;
        case CellKind::Bool:
        case CellKind::Error:
        case CellKind::StyleOnly:
          break;
      }
    }
  }
}

}  // namespace

std::uint64_t content_fingerprint(const Workbook& wb) {
  Hasher h;
  for (const Sheet* s : wb.sheets()) hash_sheet(h, *s);
  for (const DefinedName& n : wb.defined_names) {
    const Sheet* local = wb.find_sheet_id(n.sheet);
    h.text(local ? local->name() : ""), h.text(n.name), h.text(n.refers_to);
    for (const auto& [key, value] : n.attributes) h.text(key), h.text(value);
  }
  return h.value();
}

}  // namespace engine
