#include "fileio/xlsx_metadata.hpp"

#include <charconv>
#include <string_view>
#include <vector>

#include "fileio/xml_sax.hpp"

namespace fileio {

namespace {

constexpr std::string_view kDynamicArrays = "XLDAPR";

std::uint32_t number(const char* text) {
  std::uint32_t n = 0;
  if (text) std::from_chars(text, text + std::char_traits<char>::length(text), n);
  return n;
}

// <metadataTypes> names the kinds by place (from 1); <futureMetadata name="XLDAPR">
// holds one block per dynamic array kind (from 0), each saying whether it is dynamic;
// <cellMetadata> lists the blocks a cell's `cm` (from 1) names, each a record of
// kind `t` and block `v`.
class MetadataHandler : public SaxHandler {
 public:
  void on_start(std::string_view name, const XmlAttrs& a) override {
    if (name == "metadataType") {
      const char* n = a.get("name");
      types_.emplace_back(n ? n : "");
    } else if (name == "futureMetadata") {
      const char* n = a.get("name");
      in_arrays_ = n && n == kDynamicArrays;
    } else if (name == "cellMetadata") {
      in_cells_ = true;
    } else if (name == "bk") {
      if (in_arrays_) dynamic_.push_back(false);
      if (in_cells_) ++cell_block_;
    } else if (name == "dynamicArrayProperties" && in_arrays_ && !dynamic_.empty()) {
      const char* d = a.get("fDynamic");
      dynamic_.back() = d && (std::string_view(d) == "1" || std::string_view(d) == "true");
    } else if (name == "rc" && in_cells_ && cell_block_ > 0) {
      const std::uint32_t t = number(a.get("t")), v = number(a.get("v"));
      if (t >= 1 && t <= types_.size() && types_[t - 1] == kDynamicArrays)
        records_.push_back({cell_block_, v});
    }
  }
  void on_end(std::string_view name) override {
    if (name == "futureMetadata") in_arrays_ = false;
    if (name == "cellMetadata") in_cells_ = false;
  }

  std::set<std::uint32_t> dynamic_indexes() const {
    std::set<std::uint32_t> out;
    for (auto [cm, block] : records_)
      if (block < dynamic_.size() && dynamic_[block]) out.insert(cm);
    return out;
  }

 private:
  std::vector<std::string> types_;
  std::vector<bool> dynamic_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> records_;  // (cm, block)
  bool in_arrays_ = false, in_cells_ = false;
  std::uint32_t cell_block_ = 0;
};

}  // namespace

std::set<std::uint32_t> read_dynamic_array_indexes(ZipReader& zip, const std::string& part) {
  MetadataHandler h;
  parse_part(zip, part, h);
  return h.dynamic_indexes();
}

}  // namespace fileio
