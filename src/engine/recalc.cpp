// Keeps formula results current. Every change of a cell moves the application to a
// new generation; a formula whose result belongs to an older one is recomputed when
// read. Precedents are computed first with an explicit stack, so long chains of
// dependent cells never deepen the call stack, and a cell met again while its own
// precedents are being computed is a circular reference.
#include <algorithm>
#include <unordered_map>

#include "engine/application.hpp"
#include "engine/sheet_impl.hpp"

namespace engine {

namespace {

struct RectKey {
  SheetId sheet;
  Rect rect;
  bool operator==(const RectKey&) const = default;
};
struct RectKeyHash {
  std::size_t operator()(const RectKey& k) const {
    std::size_t h = k.sheet;
    for (std::int32_t v : {k.rect.top, k.rect.left, k.rect.bottom, k.rect.right})
      h = h * 1000003u ^ static_cast<std::size_t>(v);
    return h;
  }
};

// Ranges this large are remembered once all their formulas are current, so that
// 100,000 formulas over one column check that column once.
constexpr std::int64_t kRememberedRange = 64;
constexpr ErrorCode kCircularError = ErrorCode::Value;

}  // namespace

struct Application::Recalc : formula::EvalContext {
  explicit Recalc(Application& a) : app(a) {}

  Application& app;
  formula::EvalCache eval_cache;
  std::uint64_t cache_gen = 0;
  std::unordered_map<RectKey, std::uint64_t, RectKeyHash> clean_ranges;
  std::unordered_map<SheetId, CellPos> extents;
  const Workbook* workbook = nullptr;  // of the formula being evaluated

  void sync() {
    if (cache_gen == app.generation()) return;
    eval_cache.clear();
    clean_ranges.clear();
    extents.clear();
    cache_gen = app.generation();
  }

  Value cell_value(SheetId sheet, std::int32_t row, std::int32_t col) override {
    Sheet* s = app.sheet_by_id(sheet);
    if (!s) return Value::error(ErrorCode::Ref);
    return s->value(row, col);
  }

  void for_each_value(
      SheetId sheet, const Rect& rect,
      const std::function<void(std::int32_t, std::int32_t, const Value&)>& visit) override {
    Sheet* s = app.sheet_by_id(sheet);
    if (!s) return;
    // Straight over the stored entries: statistics over long columns read millions of
    // cells, and a plain cell's value is in its entry (no second look-up).
    const Sheet::Impl& im = s->impl();
    const std::int32_t bottom =
        std::min<std::int32_t>(rect.bottom, static_cast<std::int32_t>(im.rows.size()));
    for (std::int32_t row = std::max(rect.top, 1); row <= bottom; ++row) {
      const auto& cells = im.rows[static_cast<std::size_t>(row - 1)].cells;
      auto it = cells.begin();
      if (rect.left > 1)
        it = std::lower_bound(cells.begin(), cells.end(), rect.left - 1,
                              [](const CellEntry& e, int c0) { return e.col0 < c0; });
      for (; it != cells.end() && it->col() <= rect.right; ++it) {
        if (it->kind == CellKind::StyleOnly) continue;
        const std::int32_t col = it->col();
        Value v = it->kind == CellKind::Formula ? s->value(row, col) : im.plain_value(*it);
        if (!v.is_empty()) visit(row, col, v);
      }
    }
  }

  CellPos used_extent(SheetId sheet) override {
    auto it = extents.find(sheet);
    if (it != extents.end()) return it->second;
    CellPos ext{0, 0};
    if (Sheet* s = app.sheet_by_id(sheet)) {
      const auto& rows = s->impl().rows;
      ext.row = static_cast<std::int32_t>(rows.size());
      for (const Row& r : rows)
        if (!r.cells.empty()) ext.col = std::max(ext.col, r.cells.back().col());
    }
    extents.emplace(sheet, ext);
    return ext;
  }

  std::optional<SheetId> find_sheet(std::string_view name) override {
    if (!workbook) return std::nullopt;
    if (Sheet* s = workbook->find_sheet(name)) return s->id();
    return std::nullopt;
  }

  formula::FormulaPtr formula_at(SheetId sheet, std::int32_t row, std::int32_t col) override {
    Sheet* s = app.sheet_by_id(sheet);
    return s ? s->formula(row, col) : nullptr;
  }

  std::string sheet_name(SheetId sheet) override {
    Sheet* s = app.sheet_by_id(sheet);
    return s ? s->name() : std::string();
  }

  std::vector<SheetId> sheet_span(SheetId first, SheetId last) override {
    std::vector<SheetId> out;
    if (!workbook) return out;
    std::optional<std::size_t> a, b;
    for (std::size_t i = 0; i < workbook->sheet_count(); ++i) {
      SheetId id = workbook->sheet(i).id();
      if (id == first) a = i;
      if (id == last) b = i;
    }
    if (!a || !b) return out;
    for (std::size_t i = std::min(*a, *b); i <= std::max(*a, *b); ++i)
      out.push_back(workbook->sheet(i).id());
    return out;
  }

  std::string defined_name(std::string_view name, SheetId sheet) override {
    Sheet* s = app.sheet_by_id(sheet);
    if (!s) return {};
    const DefinedName* n = s->workbook().find_name(name, sheet);
    if (n) return n->refers_to;
    return {};
  }

  const ExternalBook* external_book(SheetId sheet, std::int32_t book) override {
    Sheet* s = app.sheet_by_id(sheet);
    if (!s || book < 1) return nullptr;
    const auto& books = s->workbook().carried_parts.external_books;
    if (static_cast<std::size_t>(book) > books.size()) return nullptr;
    return &books[static_cast<std::size_t>(book) - 1];
  }

  bool date1904() override { return workbook && workbook->date1904; }

  std::optional<formula::TableInfo> table(std::string_view name, SheetId sheet,
                                          CellPos origin) override {
    Sheet* s = app.sheet_by_id(sheet);
    if (!s) return std::nullopt;
    if (const auto found = find_table(s->workbook(), *s, name, origin))
      return formula::TableInfo{found->first->id(), found->second->ref, found->second->header_rows,
                                found->second->totals_rows,
                                table_column_names(*found->first, *found->second)};
    return std::nullopt;
  }

  double random() override { return app.random(); }
  formula::EvalCache& cache() override { return eval_cache; }

  struct Item {
    Sheet* sheet;
    CellPos pos;
    bool expanded;
    std::vector<RectKey> ranges;  // remembered as clean once this cell is computed
  };

  void compute(const Sheet& start, std::int32_t row, std::int32_t col);
};

void Application::Recalc::compute(const Sheet& start, std::int32_t row, std::int32_t col) {
  sync();
  const std::uint64_t gen = app.generation();
  std::vector<Item> stack;
  stack.push_back({const_cast<Sheet*>(&start), {row, col}, false, {}});
  while (!stack.empty()) {
    std::size_t top = stack.size() - 1;
    Sheet& sheet = *stack[top].sheet;
    Sheet::Impl& im = sheet.impl();
    CellPos pos = stack[top].pos;
    CellEntry* e = im.find(pos.row, pos.col);
    if (!e || e->kind != CellKind::Formula) {
      stack.pop_back();
      continue;
    }
    FormulaSlot& slot = im.slots[e->data.id];
    if (slot.computed_gen == gen) {
      stack.pop_back();
      continue;
    }
    if (formula::is_uncomputed(*slot.formula) ||
        formula::names_undefined(*slot.formula, sheet.id(), *this)) {  // the stored result
      slot.computed_gen = gen;
      stack.pop_back();
      continue;
    }
    if (!stack[top].expanded) {
      if (slot.visiting_gen == gen) {  // met again below itself: circular
        slot.result = Value::error(kCircularError);
        slot.computed_gen = gen;
        stack.pop_back();
        continue;
      }
      slot.visiting_gen = gen;
      stack[top].expanded = true;
      std::size_t before = stack.size();
      std::vector<RectKey> remembered;
      formula::for_each_precedent(*slot.formula, pos, [&](const formula::Precedent& p) {
        SheetId sid = p.sheet == kNoSheet ? sheet.id() : p.sheet;
        Sheet* target = app.sheet_by_id(sid);
        if (!target) return;
        Sheet::Impl& tim = target->impl();
        if (tim.formula_count == 0) return;
        RectKey key{sid, p.rect};
        bool big = p.rect.size() >= kRememberedRange;
        if (big) {
          auto it = clean_ranges.find(key);
          if (it != clean_ranges.end() && it->second == gen) return;
          remembered.push_back(key);
        }
        std::int32_t bottom =
            std::min<std::int32_t>(p.rect.bottom, static_cast<std::int32_t>(tim.rows.size()));
        for (std::int32_t r = p.rect.top; r <= bottom; ++r) {
          const auto& cells = tim.rows[r - 1].cells;
          auto it = std::lower_bound(cells.begin(), cells.end(), p.rect.left - 1,
                                     [](const CellEntry& c, int c0) { return c.col0 < c0; });
          for (; it != cells.end() && it->col() <= p.rect.right; ++it) {
            if (it->kind != CellKind::Formula) continue;
            if (tim.slots[it->data.id].computed_gen == gen) continue;
            stack.push_back({target, {r, it->col()}, false, {}});
          }
        }
      });
      stack[top].ranges = std::move(remembered);
      if (stack.size() != before) continue;
    }
    workbook = &sheet.workbook();
    Value result = formula::evaluate(*slot.formula, sheet.id(), pos, *this);
    // evaluate may have computed dynamic references, but never moves cells.
    FormulaSlot& done = sheet.impl().slots[sheet.impl().find(pos.row, pos.col)->data.id];
    done.result = std::move(result);
    done.computed_gen = gen;
    for (const RectKey& k : stack[top].ranges) clean_ranges[k] = gen;
    stack.pop_back();
  }
}

void Application::RecalcDeleter::operator()(Recalc* r) const {
  delete r;
}

std::unique_ptr<Application::Recalc, Application::RecalcDeleter> Application::make_recalc(
    Application& app) {
  return std::unique_ptr<Recalc, RecalcDeleter>(new Recalc(app));
}

Value Application::formula_value(const Sheet& s, std::int32_t row, std::int32_t col) {
  const Sheet::Impl& im = s.impl();
  const CellEntry* e = im.find(row, col);
  if (!e || e->kind != CellKind::Formula) return Value();
  if (im.slots[e->data.id].computed_gen != generation_) recalc_->compute(s, row, col);
  return im.slots[im.find(row, col)->data.id].result;
}

}  // namespace engine
