#include "fileio/xlsx_external_link.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "engine/address.hpp"
#include "fileio/xml_sax.hpp"

namespace fileio {

namespace {

class ExternalLinkHandler : public SaxHandler {
 public:
  explicit ExternalLinkHandler(engine::ExternalBook& out) : out_(out) {}

  void on_start(std::string_view name, const XmlAttrs& attrs) override {
    if (name == "sheetName") {
      const char* val = attrs.get("val");
      out_.sheets.push_back({val ? val : "", {}});
    } else if (name == "definedName") {
      const char* n = attrs.get("name");
      const char* to = attrs.get("refersTo");
      if (!n || !to) return;
      std::string_view text(to);
      if (!text.empty() && text.front() == '=') text.remove_prefix(1);
      const char* id = attrs.get("sheetId");
      out_.names.push_back({n, std::string(text),
                            id ? static_cast<std::int32_t>(std::strtol(id, nullptr, 10)) : -1});
    } else if (name == "sheetData") {
      const char* id = attrs.get("sheetId");
      sheet_ = -1;
      std::int64_t n = -1;
      if (id) n = std::strtoll(id, nullptr, 10);
      if (n >= 0 && static_cast<std::size_t>(n) < out_.sheets.size()) sheet_ = n;
    } else if (name == "cell" && sheet_ >= 0) {
      const char* r = attrs.get("r");
      const char* t = attrs.get("t");
      type_ = t ? t : "n";
      text_.clear();
      in_cell_ = false;
      if (auto rect = r ? engine::parse_a1_rect(r) : std::nullopt; rect && rect->size() == 1) {
        at_ = {rect->top, rect->left};
        in_cell_ = true;
      }
    } else if (name == "v" && in_cell_) {
      in_v_ = true;
    }
  }

  void on_end(std::string_view name) override {
    if (name == "v" && in_v_) {
      in_v_ = false;
      if (auto v = value()) out_.sheets[static_cast<std::size_t>(sheet_)].cells[at_] = *v;
    } else if (name == "cell") {
      in_cell_ = false;
    } else if (name == "sheetData") {
      sheet_ = -1;
    }
  }

  void on_text(std::string_view text) override {
    if (in_v_) text_ += text;
  }

 private:
  std::optional<engine::Value> value() const {
    if (type_ == "s" || type_ == "str" || type_ == "inlineStr")
      return engine::Value(decode_ooxml_escapes(text_));
    if (type_ == "b") return engine::Value::boolean(text_ == "1" || text_ == "true");
    if (type_ == "e") {
      auto e = engine::parse_error_text(text_);
      return e ? std::optional(engine::Value::error(*e)) : std::nullopt;
    }
    double d = 0;
    auto res = std::from_chars(text_.data(), text_.data() + text_.size(), d);
    if (res.ec != std::errc() || res.ptr != text_.data() + text_.size() || !std::isfinite(d))
      return std::nullopt;
    return engine::Value(d);
  }

  engine::ExternalBook& out_;
  std::int64_t sheet_ = -1;
  bool in_cell_ = false, in_v_ = false;
  std::pair<std::int32_t, std::int32_t> at_;
  std::string type_, text_;
};

}  // namespace

engine::ExternalBook read_external_book(ZipReader& zip, const std::string& part) {
  engine::ExternalBook out;
  ExternalLinkHandler handler(out);
  parse_part(zip, part, handler);
  return out;
}

}  // namespace fileio
