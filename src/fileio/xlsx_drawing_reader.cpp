#include "fileio/xlsx_drawing_reader.hpp"

#include "engine/address.hpp"
#include "fileio/xml_escape.hpp"
#include "fileio/xml_sax.hpp"

namespace fileio {

namespace {

class CommentsHandler : public SaxHandler {
 public:
  std::vector<PositionedComment> out;
  void on_start(std::string_view name, const XmlAttrs& a) override {
    if (name == "author") {
      collect_ = &author_;
      author_.clear();
    } else if (name == "comment") {
      const char* ref = a.get("ref");
      auto r = ref ? engine::parse_a1_rect(ref) : std::nullopt;
      if (!r) fail("批注位置无效");
      long id = a.get("authorId") ? std::strtol(a.get("authorId"), nullptr, 10) : -1;
      current_ = PositionedComment{r->top, r->left, {}};
      if (id >= 0 && static_cast<std::size_t>(id) < authors_.size())
        current_.comment.author = authors_[static_cast<std::size_t>(id)];
      in_comment_ = true;
    } else if (name == "rPh") {
      in_rph_ = true;
    } else if (name == "t" && in_comment_ && !in_rph_) {
      collect_ = &current_.comment.text;
    }
  }
  void on_end(std::string_view name) override {
    if (name == "author") {
      authors_.push_back(decode_ooxml_escapes(author_));
      collect_ = nullptr;
    } else if (name == "t") {
      collect_ = nullptr;
    } else if (name == "rPh") {
      in_rph_ = false;
    } else if (name == "comment") {
      current_.comment.text = decode_ooxml_escapes(current_.comment.text);
      out.push_back(std::move(current_));
      in_comment_ = false;
    }
  }
  void on_text(std::string_view s) override {
    if (collect_ && collect_->size() < (1u << 20)) collect_->append(s);
  }

 private:
  std::vector<std::string> authors_;
  std::string author_;
  std::string* collect_ = nullptr;
  PositionedComment current_{};
  bool in_comment_ = false, in_rph_ = false;
};

class VmlHandler : public SaxHandler {
 public:
  explicit VmlHandler(const std::map<std::string, std::string>& names) : names_(names) {}
  VmlContent out;

  void on_start(std::string_view name, const XmlAttrs& a) override {
    if (name == "shape") {
      shape_id_ = a.get("id") ? a.get("id") : "";
      if (const char* spid = a.get("spid")) shape_id_ = spid;
      std::string_view style = a.get("style") ? a.get("style") : "";
      hidden_ = style.find("visibility:hidden") != std::string_view::npos;
      caption_.clear();
      macro_.clear();
      type_.clear();
      in_shape_ = true;
    } else if (!in_shape_) {
      return;
    } else if (name == "textbox") {
      in_textbox_ = true;
    } else if (name == "br" && in_textbox_) {
      caption_ += '\n';
    } else if (name == "ClientData") {
      type_ = a.get("ObjectType") ? a.get("ObjectType") : "";
    } else if (name == "FmlaMacro") {
      in_macro_ = true;
    }
  }
  void on_end(std::string_view name) override {
    if (name == "textbox") {
      in_textbox_ = false;
    } else if (name == "FmlaMacro") {
      in_macro_ = false;
    } else if (name == "div" && in_textbox_ && !caption_.empty() && caption_.back() != '\n') {
      caption_ += '\n';
    } else if (name == "shape" && in_shape_) {
      in_shape_ = false;
      if (type_ == "Button") {
        engine::CommandButton b;
        while (!caption_.empty() && caption_.back() == '\n') caption_.pop_back();
        b.caption = caption_;
        std::string macro = macro_;
        if (auto bang = macro.find("]!"); bang != std::string::npos && macro[0] == '[')
          macro.erase(0, bang + 2);
        b.macro = macro;
        b.visible = !hidden_;
        std::string number = shape_id_;
        if (auto s = number.rfind('s'); s != std::string::npos) number.erase(0, s + 1);
        if (auto it = names_.find(number); it != names_.end()) {
          b.name = it->second;
        } else {
          long n = std::strtol(number.c_str(), nullptr, 10);
          b.name = "Button " + std::to_string(n > 1024 ? n - 1024 : n);
        }
        out.buttons.push_back(std::move(b));
      } else if (!type_.empty() && type_ != "Note") {
        out.other_controls = true;
      }
    }
  }
  void on_text(std::string_view s) override {
    if (in_macro_)
      macro_.append(s);
    else if (in_textbox_ && caption_.size() < 4096) {
      // Layout whitespace between the textbox's tags is not caption text.
      std::string_view t = s;
      bool blank = t.find_first_not_of(" \r\n\t") == std::string_view::npos;
      if (!blank) caption_.append(t);
    }
  }

 private:
  const std::map<std::string, std::string>& names_;
  std::string shape_id_, caption_, macro_, type_;
  bool hidden_ = false, in_shape_ = false, in_textbox_ = false, in_macro_ = false;
};

class ButtonsHandler : public SaxHandler {
 public:
  std::map<std::string, std::vector<engine::CommandButton>> out;
  void on_start(std::string_view name, const XmlAttrs& a) override {
    if (name == "sheet") {
      sheet_ = decode_ooxml_escapes(a.get("name") ? a.get("name") : "");
      out[sheet_];
    } else if (name == "button") {
      engine::CommandButton b;
      b.name = decode_ooxml_escapes(a.get("name") ? a.get("name") : "");
      b.caption = decode_ooxml_escapes(a.get("caption") ? a.get("caption") : "");
      b.macro = decode_ooxml_escapes(a.get("macro") ? a.get("macro") : "");
      b.visible = !(a.get("visible") && std::string_view(a.get("visible")) == "0");
      out[sheet_].push_back(std::move(b));
    }
  }
  void on_end(std::string_view) override {}

 private:
  std::string sheet_;
};

}  // namespace

std::vector<PositionedComment> read_comments(ZipReader& zip, const std::string& part) {
  CommentsHandler h;
  parse_part(zip, part, h);
  return std::move(h.out);
}

VmlContent read_vml(ZipReader& zip, const std::string& part,
                    const std::map<std::string, std::string>& control_names) {
  VmlHandler h(control_names);
  parse_part(zip, part, h);
  return std::move(h.out);
}

std::map<std::string, std::vector<engine::CommandButton>> read_buttons_part(ZipReader& zip) {
  ButtonsHandler h;
  if (zip.has(kButtonsPart)) parse_part(zip, kButtonsPart, h);
  return std::move(h.out);
}

std::string write_buttons_part(
    const std::vector<std::pair<std::string, std::vector<engine::CommandButton>>>& sheets) {
  std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
  x += "<buttons xmlns=\"urn:scorvane:command-buttons\">";
  for (const auto& [sheet, buttons] : sheets) {
    x += "<sheet name=\"" + xml_escape(sheet) + "\">";
    for (const auto& b : buttons) {
      x += "<button name=\"" + xml_escape(b.name) + "\" caption=\"" + xml_escape(b.caption) +
           "\" macro=\"" + xml_escape(b.macro) + "\" visible=\"" + (b.visible ? "1" : "0") + "\"/>";
    }
    x += "</sheet>";
  }
  x += "</buttons>";
  return x;
}

}  // namespace fileio
