#include "lo_host/lo_workbook.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <map>

#include <fmt/format.h>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/frame/XTitle.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/sheet/AddressConvention.hpp>
#include <com/sun/star/sheet/FormulaLanguage.hpp>
#include <com/sun/star/sheet/FormulaMapGroup.hpp>
#include <com/sun/star/sheet/XFormulaOpCodeMapper.hpp>
#include <com/sun/star/sheet/XSpreadsheets2.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <com/sun/star/view/XPrintable.hpp>
#include <osl/file.hxx>

#include "engine/application.hpp"
#include "engine/pivot.hpp"
#include "engine/sheet.hpp"
#include "engine/value.hpp"
#include "engine/workbook.hpp"
#include "fileio/fileio.hpp"
#include "fileio/safe_save.hpp"
#include "fileio/save_queue.hpp"
#include "lo_host/lo_application.hpp"
#include "lo_host/uno_util.hpp"

namespace lo_host {

namespace {

std::string system_path(const OUString& url) {
  if (url.isEmpty()) return "";
  OUString path;
  if (osl::FileBase::getSystemPathFromFileURL(url, path) != osl::FileBase::E_None) return "";
  return to_utf8(path);
}

// Which file stands at `path`, of what size, last written when; "" when none.
std::string file_stamp(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "";
  return fmt::format("{}:{}:{}:{}.{}", st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec,
                     st.st_mtim.tv_nsec);
}

OUString file_url(const std::string& path) {
  OUString url;
  std::string absolute = std::filesystem::absolute(path).lexically_normal().string();
  if (osl::FileBase::getFileURLFromSystemPath(to_ou(absolute), url) != osl::FileBase::E_None)
    throw host::HostError("文件名无效：" + path);
  return url;
}

}  // namespace

LoWorkbook::LoWorkbook(LoApplication& app, Reference<css::sheet::XSpreadsheetDocument> doc)
    : app_(app), doc_(std::move(doc)) {
  try {
    stored_stamp_ = file_stamp(file());
  } catch (const std::exception&) {
    // No file to know (a document not stored, or gone): it is exported when read.
  }
}

LoWorkbook::~LoWorkbook() = default;

void LoWorkbook::require_open() const {
  if (closed_) throw host::HostError("工作簿已关闭");
}

Reference<css::sheet::XSpreadsheets> LoWorkbook::uno_sheets() const {
  require_open();
  return doc_->getSheets();
}

Reference<css::sheet::XSpreadsheetView> LoWorkbook::view() const {
  Reference<css::frame::XModel> model(doc_, UNO_QUERY);
  if (!model.is()) return {};
  return Reference<css::sheet::XSpreadsheetView>(model->getCurrentController(), UNO_QUERY);
}

Reference<css::sheet::XFormulaParser> LoWorkbook::parser(bool r1c1) {
  auto& p = r1c1 ? r1c1_parser_ : a1_parser_;
  if (!p.is()) {
    Reference<css::lang::XMultiServiceFactory> f(doc_, UNO_QUERY_THROW);
    p.set(f->createInstance("com.sun.star.sheet.FormulaParser"), UNO_QUERY_THROW);
    Reference<css::beans::XPropertySet> props(p, UNO_QUERY_THROW);
    props->setPropertyValue("FormulaConvention", Any(r1c1 ? css::sheet::AddressConvention::XL_R1C1
                                                          : css::sheet::AddressConvention::XL_A1));
    props->setPropertyValue("CompileEnglish", Any(true));
    // Function names and separators as the platform writes them ("IF(A1>0,1,2)").
    Reference<css::sheet::XFormulaOpCodeMapper> mapper(
        f->createInstance("com.sun.star.sheet.FormulaOpCodeMapper"), UNO_QUERY_THROW);
    props->setPropertyValue("OpCodeMap", Any(mapper->getAvailableMappings(
                                             css::sheet::FormulaLanguage::XL_ENGLISH,
                                             css::sheet::FormulaMapGroup::ALL_EXCEPT_SPECIAL)));
  }
  return p;
}

LoSheet& LoWorkbook::wrap(const Reference<css::sheet::XSpreadsheet>& sheet) {
  for (auto& s : sheets_)
    if (!s->removed() && s->uno() == sheet) return *s;
  sheets_.push_back(std::make_unique<LoSheet>(*this, sheet));
  return *sheets_.back();
}

void LoWorkbook::set_active(LoSheet& s) {
  active_ = &s;
  app_.set_active(*this);
}

void LoWorkbook::show_active() {
  if (closed_) return;
  for (auto& s : sheets_) s->show_if_owed();
  if (!active_ || active_->removed()) return;
  auto v = view();
  if (!v.is() || active_->visibility() != host::Visibility::Visible) return;
  guarded("无法选定工作表", [&] {
    if (v->getActiveSheet() != active_->uno()) v->setActiveSheet(active_->uno());
  });
}

// The file the workbook stands for: the one a save-as named, else LibreOffice's.
std::string LoWorkbook::file() const {
  require_open();
  if (owed_) return *owed_;
  return system_path(Reference<css::frame::XModel>(doc_, UNO_QUERY_THROW)->getURL());
}

std::string LoWorkbook::full_name() const {
  std::string p = file();
  return p.empty() ? name() : p;
}

std::string LoWorkbook::name() const {
  std::string p = file();
  if (!p.empty()) return std::filesystem::path(p).filename().string();
  Reference<css::frame::XTitle> t(doc_, UNO_QUERY);
  return t.is() ? to_utf8(t->getTitle()) : "";
}

std::string LoWorkbook::path() const {
  std::string p = file();
  return p.empty() ? "" : std::filesystem::path(p).parent_path().string();
}

void LoWorkbook::save() {
  require_open();
  for (auto& s : sheets_) s->show_if_owed();
  if (owed_) return write_owed();
  guarded("无法保存工作簿“" + name() + "”",
          [&] { Reference<css::frame::XStorable>(doc_, UNO_QUERY_THROW)->store(); });
  stored();
}

namespace {

Sequence<css::beans::PropertyValue> workbook_file_args() {
  return seq<css::beans::PropertyValue>(
      {property("FilterName", Any(OUString("Calc Office Open XML"))),
       property("Overwrite", Any(true))});
}

}  // namespace

void LoWorkbook::write_owed() {
  if (!owed_ || closed_) return;
  for (auto& s : sheets_) s->show_if_owed();
  const std::string path = *owed_;
  guarded("无法将工作簿保存为“" + path + "”", [&] {
    Reference<css::frame::XStorable>(doc_, UNO_QUERY_THROW)
        ->storeAsURL(file_url(path), workbook_file_args());
  });
  owed_.reset();
  // A report is no more readable than the assistant workbook it was made from.
  if (this != &app_.assistant())
    fileio::limit_mode(path, fileio::file_mode(app_.assistant().file()) | 0200);
}

void LoWorkbook::export_copy(const std::string& path) {
  require_open();
  guarded("无法将工作簿复制为“" + path + "”", [&] {
    Reference<css::frame::XStorable>(doc_, UNO_QUERY_THROW)
        ->storeToURL(file_url(path), workbook_file_args());
  });
}

void LoWorkbook::stored() {
  // The file now holds the document as it stands.
  stored_stamp_ = file_stamp(file());
}

std::string LoWorkbook::unchanged_file() const {
  if (closed_ || owed_ || !saved()) return "";
  const std::string path = file();
  const std::string ext = std::filesystem::path(path).extension().string();
  if (ext != ".xlsx" && ext != ".xlsm") return "";
  if (stored_stamp_.empty() || file_stamp(path) != stored_stamp_) return "";
  return path;
}

void LoWorkbook::save_as(const std::string& path_in) {
  require_open();
  std::string path = path_in;
  if (std::filesystem::path(path).extension().empty()) path += ".xlsx";
  // A link at another name than the workbook's own is not written through: the file
  // takes its place (a link planted in a shared folder leads nowhere).
  std::error_code ec;
  if (std::filesystem::is_symlink(path, ec) &&
      std::filesystem::absolute(path).lexically_normal() !=
          std::filesystem::absolute(full_name()).lexically_normal())
    std::filesystem::remove(path, ec);
  owed_ = path;
  if (!app_.saves_deferred()) return write_owed();
  try {
    fileio::check_can_save(path);
  } catch (const std::exception& e) {
    owed_.reset();
    throw host::HostError(e.what());
  }
  set_saved(true);
}

void LoWorkbook::close() {
  require_open();
  write_owed();
  guarded("无法关闭工作簿",
          [&] { Reference<css::util::XCloseable>(doc_, UNO_QUERY_THROW)->close(true); });
  closed_ = true;
  app_.closed(*this);
}

bool LoWorkbook::saved() const {
  require_open();
  return !Reference<css::util::XModifiable>(doc_, UNO_QUERY_THROW)->isModified();
}

void LoWorkbook::set_saved(bool s) {
  require_open();
  guarded("无法设置工作簿的保存状态",
          [&] { Reference<css::util::XModifiable>(doc_, UNO_QUERY_THROW)->setModified(!s); });
}

std::int32_t LoWorkbook::sheet_count() {
  return Reference<css::container::XIndexAccess>(uno_sheets(), UNO_QUERY_THROW)->getCount();
}

host::Sheet& LoWorkbook::sheet(std::int32_t index) {
  Reference<css::container::XIndexAccess> all(uno_sheets(), UNO_QUERY_THROW);
  if (index < 1 || index > all->getCount())
    throw host::HostError("下标越界：工作簿中没有第 " + std::to_string(index) + " 张工作表");
  return wrap(Reference<css::sheet::XSpreadsheet>(all->getByIndex(index - 1), UNO_QUERY_THROW));
}

host::Sheet* LoWorkbook::find_sheet(const std::string& n) {
  auto sheets = uno_sheets();
  if (!sheets->hasByName(to_ou(n))) return nullptr;
  return &wrap(Reference<css::sheet::XSpreadsheet>(sheets->getByName(to_ou(n)), UNO_QUERY_THROW));
}

host::Sheet& LoWorkbook::sheet(const std::string& n) {
  if (host::Sheet* s = find_sheet(n)) return *s;
  throw host::HostError("下标越界：工作簿中没有工作表“" + n + "”");
}

host::Sheet& LoWorkbook::active_sheet() {
  require_open();
  if (active_ && !active_->removed() && active_->visibility() == host::Visibility::Visible)
    return *active_;
  if (auto v = view(); v.is()) return wrap(v->getActiveSheet());
  for (std::int32_t i = 1; i <= sheet_count(); ++i)
    if (sheet(i).visibility() == host::Visibility::Visible) return sheet(i);
  return sheet(1);
}

std::string LoWorkbook::new_sheet_name() {
  for (int n = 1;; ++n) {
    std::string name = "Sheet" + std::to_string(n);
    if (!find_sheet(name)) return name;
  }
}

LoSheet& LoWorkbook::insert_new(sal_Int16 position) {
  std::string n = new_sheet_name();
  guarded("无法添加工作表", [&] { uno_sheets()->insertNewByName(to_ou(n), position); });
  LoSheet& s = static_cast<LoSheet&>(sheet(n));
  s.select();
  return s;
}

host::Sheet& LoWorkbook::add_sheet() {
  return insert_new(static_cast<LoSheet&>(active_sheet()).index());
}

host::Sheet& LoWorkbook::add_sheet_after(host::Sheet& after) {
  return insert_new(static_cast<sal_Int16>(static_cast<LoSheet&>(after).index() + 1));
}

host::Sheet& LoWorkbook::copy_sheet(host::Sheet& source_in, host::Sheet& before_in) {
  auto& source = static_cast<LoSheet&>(source_in);
  auto& before = static_cast<LoSheet&>(before_in);
  std::string base = source.name() + " (", copy;
  for (int n = 2;; ++n) {
    copy = base + std::to_string(n) + ")";
    if (!find_sheet(copy)) break;
  }
  guarded("无法复制工作表“" + source.name() + "”", [&] {
    if (&source.book() == this) {
      uno_sheets()->copyByName(to_ou(source.name()), to_ou(copy), before.index());
    } else {
      Reference<css::sheet::XSpreadsheets2> sheets(uno_sheets(), UNO_QUERY_THROW);
      sal_Int32 at = sheets->importSheet(source.book().doc(), to_ou(source.name()), before.index());
      Reference<css::container::XIndexAccess> all(sheets, UNO_QUERY_THROW);
      Reference<css::container::XNamed>(all->getByIndex(at), UNO_QUERY_THROW)->setName(to_ou(copy));
    }
  });
  LoSheet& s = static_cast<LoSheet&>(sheet(copy));
  // A source shown while the screen is off is still hidden in Calc, and so is its copy.
  if (source.visibility() == host::Visibility::Visible) s.set_visibility(host::Visibility::Visible);
  if (s.visibility() == host::Visibility::Visible) s.select();
  return s;
}

void LoWorkbook::print_selected(int copies, bool collate) {
  require_open();
  guarded("打印失败", [&] {
    Sequence<css::beans::PropertyValue> args = seq<css::beans::PropertyValue>(
        {property("CopyCount", Any(static_cast<sal_Int16>(copies))),
         property("Collate", Any(collate)), property("Wait", Any(true))});
    Reference<css::view::XPrintable>(doc_, UNO_QUERY_THROW)->print(args);
  });
}

namespace {

engine::Value to_engine_value(const host::Value& v) {
  if (v.is_number()) return engine::Value(v.number());
  if (v.is_text()) return engine::Value(v.text());
  if (v.is_bool()) return engine::Value::boolean(v.boolean_value());
  if (v.is_error())
    if (auto code = engine::parse_error_text(v.error_text())) return engine::Value::error(*code);
  return engine::Value();
}

host::Value to_host_value(const engine::Value& v) {
  if (v.is_number()) return host::Value(v.number());
  if (v.is_text()) return host::Value(v.text());
  if (v.type() == engine::Value::Type::Bool) return host::Value::boolean(v.boolean_value());
  if (v.type() == engine::Value::Type::Error)
    return host::Value::error(std::string(engine::error_text(v.error_code())));
  return host::Value();
}

}  // namespace

host::Sheet& LoWorkbook::add_pivot_table(const host::PivotTableSpec& spec, host::Rect& table) {
  // A counting table as plain cells, laid out and ordered exactly as on the embedded
  // engine (whose builder makes it from the source's values); LibreOffice's own data
  // pilot orders its items by its collation, not by this system's.
  host::Sheet& source = sheet(spec.source_sheet);
  const host::Grid g = source.values(spec.source);
  engine::Application scratch;
  engine::Workbook& wb = scratch.add_workbook();
  engine::Sheet& from = *wb.sheets().front();
  std::vector<engine::Value> cells;
  cells.reserve(g.cells.size());
  for (const host::Value& v : g.cells) cells.push_back(to_engine_value(v));
  const engine::Rect src{1, 1, g.rows, g.cols};
  from.set_values(src, cells);
  engine::Sheet& to = wb.add_sheet_after(from);
  engine::PivotSpec p{
      src, spec.row_field, spec.column_field, spec.data_field, {spec.row, spec.col}};
  engine::Rect built;
  try {
    built = engine::build_count_pivot(from, p, to);
  } catch (const std::exception& e) {
    throw host::HostError(e.what());
  }
  host::Sheet& dest = add_sheet();
  host::Rect r{built.top, built.left, built.bottom, built.right};
  host::Grid out;
  out.rows = r.row_count();
  out.cols = r.col_count();
  for (std::int32_t row = r.top; row <= r.bottom; ++row)
    for (std::int32_t col = r.left; col <= r.right; ++col)
      out.cells.push_back(to_host_value(to.value(row, col)));
  dest.set_values(r, out);
  table = r;
  return dest;
}

std::vector<std::string> LoWorkbook::unkept_features() {
  return {};
}

}  // namespace lo_host

namespace lo_host {

void LoWorkbook::restore_buttons() {
  // LibreOffice reads the command buttons of a workbook file without their names and
  // macros: the file as the engine reads it tells them, and each becomes a form button
  // that dispatches its macro (made anew where LibreOffice dropped it).
  std::string file = full_name();
  if (!std::filesystem::is_regular_file(file)) return;
  std::map<std::string, std::vector<engine::CommandButton>> recorded;
  try {
    // The embedded engine reads the file's buttons as the command line sees them.
    engine::Application reader;
    auto wb = fileio::read_xlsx(reader, file);
    for (engine::Sheet* s : wb->sheets())
      if (!s->buttons.empty()) recorded[s->name()] = s->buttons;
  } catch (const std::exception&) {
    return;  // not a workbook the engine reads: no buttons to restore
  }
  bool was_saved = saved();
  for (const auto& [sheet_name, buttons] : recorded) {
    auto* s = dynamic_cast<LoSheet*>(find_sheet(sheet_name));
    if (!s) continue;
    for (const auto& b : buttons)
      if (!s->button(b.name) && !s->adopt_button(b.name, b.caption, b.macro, b.visible))
        s->add_button(b.name, b.caption, b.macro, b.visible);
  }
  if (was_saved) set_saved(true);
}

}  // namespace lo_host
