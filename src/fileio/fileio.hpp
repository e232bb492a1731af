#pragma once
// Workbook files: reading and writing .xlsx with the engine's whole model, and
// saving safely. Every failure is an engine::Error naming the file and the problem.

#include <memory>
#include <string>
#include <vector>

#include "engine/application.hpp"
#include "engine/workbook.hpp"
#include "fileio/read_error.hpp"

namespace fileio {

// Reads a .xlsx or .xlsm file (macros are not kept; see Workbook::unkept_features).
// The workbook is not yet part of the application's list.
std::unique_ptr<engine::Workbook> read_xlsx(engine::Application& app, const std::string& path,
                                            ReadLimits limits = {});
// Same for a package held in memory; `display_name` names it in messages.
std::unique_ptr<engine::Workbook> read_xlsx_data(engine::Application& app, std::string data,
                                                 const std::string& display_name,
                                                 ReadLimits limits = {});
// Reads and adopts the workbook, which becomes the active one.
engine::Workbook& open_workbook(engine::Application& app, const std::string& path);

// The most characters a cell's text holds in the file format (control characters
// count once, however the file escapes them).
inline constexpr std::size_t kMaxCellChars = 32767;
// The cells of `wb` whose text is longer than that, which a save would cut: one
// description each.
std::vector<std::string> texts_cut_on_save(const engine::Workbook& wb);

// What a save does with a symbolic link where the file goes: a workbook saved again
// where it was opened follows it to the real file; a new file (a report saved as)
// replaces the link itself, so that a link planted in a shared folder never turns the
// save into a write elsewhere.
enum class LinkAtPath { Follow, Replace };

// A save in two halves. prepare_xlsx reads the workbook into a package held in memory
// (where the engine runs, or on another thread for a workbook detached from its
// application: see SaveQueue); finish() does the rest (XML, compression, sync, rename),
// touches nothing of the engine and may run on another thread. The file appears whole
// or not at all.
class PreparedXlsx {
 public:
  struct Parts;
  PreparedXlsx(std::string path, std::unique_ptr<Parts> parts, LinkAtPath link,
               unsigned mode_limit);
  ~PreparedXlsx();  // an unfinished package is dropped, the file left as it was
  PreparedXlsx(const PreparedXlsx&) = delete;
  PreparedXlsx& operator=(const PreparedXlsx&) = delete;

  const std::string& path() const { return path_; }
  // The cells still to be written: none once finished.
  std::size_t cell_count() const;
  // Writes the file; engine::Error "无法保存文件“path”：reason" on failure. Once only.
  void finish();

 private:
  std::string path_;
  std::unique_ptr<Parts> parts_;
  LinkAtPath link_;
  unsigned mode_limit_;
};
// How the writer keeps the cells until the file is written: each sheet whole (texts
// stored once for the workbook), or row by row as they go into the file (texts in
// their cells), which holds next to nothing of a large sheet in memory. Workbooks with
// merged areas or notes are always written whole; Auto writes large ones row by row.
enum class CellStorage { Auto, Whole, RowByRow };
// `mode_limit`: the permission bits the file may have at most (see safe_save).
std::unique_ptr<PreparedXlsx> prepare_xlsx(const engine::Workbook& wb, const std::string& path,
                                           LinkAtPath link = LinkAtPath::Follow,
                                           unsigned mode_limit = 0777,
                                           CellStorage storage = CellStorage::Auto);

// Writes the workbook as .xlsx. The file appears whole or not at all: an existing
// file is replaced only once the new one is complete.
void write_xlsx(const engine::Workbook& wb, const std::string& path,
                LinkAtPath link = LinkAtPath::Follow, unsigned mode_limit = 0777);
// write_xlsx, then the workbook takes the file's name and counts as saved.
void save_workbook(engine::Workbook& wb, const std::string& path,
                   LinkAtPath link = LinkAtPath::Follow, unsigned mode_limit = 0777);

}  // namespace fileio
