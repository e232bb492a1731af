#pragma once
// Shared helpers of the file tests: temporary folders, a workbook using every
// part of the model, and a model comparison.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/workbook.hpp"

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string path(const std::string& name) const { return (root_ / name).string(); }
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

// A 1x1 PNG picture.
std::string tiny_png();
void build_feature_workbook(engine::Workbook& wb);
// Compares everything the file keeps: sheets, cells, formulas, styles, layout,
// comments, protection, page set-up, buttons, background, selection, names.
void expect_same_workbook(const engine::Workbook& a, const engine::Workbook& b);

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& data);
// What the Python script `script` (given the workbook `file` as its argument, with
// openpyxl at hand) prints; a test failure naming the package when openpyxl is missing.
std::string openpyxl_output(const TempDir& dir, const std::string& script, const std::string& file);
// A zip made of the given entries (name, data), in order.
// stored: without compression, so tests can corrupt the bytes of an entry.
std::string make_zip(const std::vector<std::pair<std::string, std::string>>& entries,
                     bool stored = false);
// The entries of a zip file.
std::vector<std::pair<std::string, std::string>> unzip(const std::string& zip_path);
// The data of the entry `name`; `missing` when there is none.
std::string entry_data(const std::vector<std::pair<std::string, std::string>>& entries,
                       const std::string& name, const std::string& missing = "");

namespace engine {
struct Style;
void PrintTo(const Style& s, std::ostream* os);
}  // namespace engine
