#include "fileio/xlsx_drawing_reader.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "engine/address.hpp"
#include "fileio/xlsx_ext_rules_reader.hpp"
#include "fileio/xlsx_ext_writer.hpp"
#include "fileio/xml_sax.hpp"

namespace fileio {

namespace {

// The font the writing library gives a comment written as plain text.
constexpr std::string_view kPlainCommentFont =
    "<sz val=\"8\"/><color indexed=\"81\"/><rFont val=\"Tahoma\"/><family val=\"2\"/>";

// The box (in points) the writing library gives a comment of the usual size.
constexpr double kUsualNoteWidth = 96, kUsualNoteHeight = 55.5;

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
    } else if (name == "r" && in_comment_ && !in_rph_) {
      current_.comment.runs.emplace_back();
      in_run_ = true;
    } else if (name == "rPr" && in_run_) {
      in_font_ = true;
    } else if (in_font_) {
      // Font settings are empty elements with attributes (<b/>, <sz val="9"/>).
      std::string& font = current_.comment.runs.back().font;
      if (font.size() < 4096)
        font += fmt::format("<{}{}/>", name, attributes_xml(own_attributes(a)));
    } else if (name == "t" && in_comment_ && !in_rph_) {
      collect_ = in_run_ ? &current_.comment.runs.back().text : &current_.comment.text;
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
    } else if (name == "rPr") {
      in_font_ = false;
    } else if (name == "r" && in_run_) {
      in_run_ = false;
    } else if (name == "comment") {
      engine::Comment& c = current_.comment;
      for (engine::CommentRun& r : c.runs) c.text += (r.text = decode_ooxml_escapes(r.text));
      c.text = c.runs.empty() ? decode_ooxml_escapes(c.text) : c.text;
      // One run in the font plain comments are written in says nothing the text does not.
      if (c.runs.size() == 1 && c.runs[0].font == kPlainCommentFont) c.runs.clear();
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
  bool in_comment_ = false, in_rph_ = false, in_run_ = false, in_font_ = false;
};

class VmlHandler : public SaxHandler {
 public:
  explicit VmlHandler(const ControlList& controls) : controls_(controls) {}
  VmlContent out;

  void on_start(std::string_view name, const XmlAttrs& a) override {
    if (name == "shape") {
      shape_id_ = a.get("id") ? a.get("id") : "";
      if (const char* spid = a.get("spid")) shape_id_ = spid;
      std::string_view style = a.get("style") ? a.get("style") : "";
      hidden_ = style.find("visibility:hidden") != std::string_view::npos;
      note_ = NoteBox{};
      note_.width = style_length(style, "width");
      note_.height = style_length(style, "height");
      alt_ = a.get("alt") ? decode_ooxml_escapes(a.get("alt")) : "";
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
    } else if (type_ == "Note" && (name == "Row" || name == "Column")) {
      number_ = name == "Row" ? &note_.row : &note_.col;
      digits_.clear();
    } else if (type_ == "Note" && name == "Visible") {
      note_.visible = true;
    }
  }
  void on_end(std::string_view name) override {
    if (number_ && (name == "Row" || name == "Column")) {
      *number_ = static_cast<std::int32_t>(std::clamp(std::strtol(digits_.c_str(), nullptr, 10),
                                                      -1L, static_cast<long>(engine::kMaxRows)));
      number_ = nullptr;
    } else if (name == "textbox") {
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
        b.caption = decode_ooxml_escapes(caption_);
        std::string macro = decode_ooxml_escapes(macro_);
        if (auto bang = macro.find("]!"); bang != std::string::npos && macro[0] == '[')
          macro.erase(0, bang + 2);
        b.macro = macro;
        b.visible = !hidden_;
        std::string number = shape_id_;
        if (auto s = number.rfind('s'); s != std::string::npos) number.erase(0, s + 1);
        out.buttons.push_back(std::move(b));
        out.shape_ids.push_back(number);
        alts.push_back(alt_);

      } else if (type_ == "Note") {
        if (note_.row >= 0 && note_.col >= 0) out.notes.push_back(note_);
      } else if (!type_.empty()) {
        out.other_controls = true;
      }
    }
  }
  void on_text(std::string_view s) override {
    if (number_ && digits_.size() < 16) digits_.append(s);
    if (in_macro_)
      macro_.append(s);
    else if (in_textbox_ && caption_.size() < 4096) {
      // Layout whitespace between the textbox's tags is not caption text.
      std::string_view t = s;
      bool blank = t.find_first_not_of(" \r\n\t") == std::string_view::npos;
      if (!blank) caption_.append(t);
    }
  }

  std::vector<std::string> alts;  // each button's alternative text

 private:
  // A length of the shape's style ("width:108pt"), in points; 0 when absent or unknown.
  static double style_length(std::string_view style, std::string_view key) {
    for (std::size_t at = style.find(key); at != std::string_view::npos;
         at = style.find(key, at + 1)) {
      if ((at > 0 && style[at - 1] != ';') || style.substr(at + key.size(), 1) != ":") continue;
      const std::string value(style.substr(at + key.size() + 1, 24));
      char* end = nullptr;
      const double v = std::strtod(value.c_str(), &end);
      const std::string_view unit(end, 2);
      const double pt = unit == "pt" ? v : unit == "px" ? v * 0.75 : unit == "in" ? v * 72 : 0;
      return std::isfinite(pt) ? std::clamp(pt, 0.0, 4000.0) : 0;
    }
    return 0;
  }
  NoteBox note_;
  std::int32_t* number_ = nullptr;
  std::string digits_;

 public:
  // Names from the controls list: by shape id, or by order when no id matches.
  void name_buttons() {
    auto entry = [&](const std::string& id) {
      return std::find_if(controls_.begin(), controls_.end(),
                          [&](const auto& c) { return c.first == id; });
    };
    bool by_id = false;
    for (const auto& id : out.shape_ids) by_id = by_id || entry(id) != controls_.end();
    for (std::size_t k = 0; k < out.buttons.size(); ++k) {
      std::string& id = out.shape_ids[k];
      auto it = by_id ? entry(id) : controls_.end();
      if (!by_id && k < controls_.size()) it = controls_.begin() + static_cast<std::ptrdiff_t>(k);
      if (it != controls_.end()) {
        out.buttons[k].name = it->second;
        id = it->first;
      } else if (!alts[k].empty()) {
        out.buttons[k].name = alts[k];
      } else {
        long n = std::strtol(id.c_str(), nullptr, 10);
        out.buttons[k].name =
            "Button " + std::to_string(n > 1024 ? n - 1024 : (n > 0 ? n : long(k + 1)));
      }
    }
  }

 private:
  const ControlList& controls_;
  std::string shape_id_, caption_, macro_, type_, alt_;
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

void apply_note_boxes(engine::Sheet& s, const std::vector<NoteBox>& notes) {
  for (const NoteBox& n : notes) {
    auto it = s.comments().find({n.row + 1, n.col + 1});
    if (it == s.comments().end()) continue;
    engine::Comment c = it->second;
    c.visible = n.visible;
    const bool usual = n.width == kUsualNoteWidth && n.height == kUsualNoteHeight;
    c.width = usual ? 0 : n.width;
    c.height = usual ? 0 : n.height;
    s.set_comment(n.row + 1, n.col + 1, std::move(c));
  }
}

std::vector<PositionedComment> read_comments(ZipReader& zip, const std::string& part) {
  CommentsHandler h;
  parse_part(zip, part, h);
  return std::move(h.out);
}

VmlContent read_vml(ZipReader& zip, const std::string& part, const ControlList& controls) {
  VmlHandler h(controls);
  parse_part(zip, part, h);
  h.name_buttons();
  return std::move(h.out);
}

namespace {

class DrawingHandler : public SaxHandler {
 public:
  DrawingShapes out;
  void on_start(std::string_view name, const XmlAttrs& a) override {
    if (name == "sp") {
      in_sp_ = true;
    } else if (name == "cNvPr" && in_sp_) {
      if (const char* id = a.get("id")) {
        const char* h = a.get("hidden");
        out.hidden[id] = h && (std::string_view(h) == "1" || std::string_view(h) == "true");
      }
    } else if (name == "pic" || name == "graphicFrame" || name == "cxnSp" || name == "grpSp") {
      out.other_content = true;
    }
  }
  void on_end(std::string_view name) override {
    if (name == "sp") in_sp_ = false;
  }

 private:
  bool in_sp_ = false;
};

}  // namespace

DrawingShapes read_drawing_shapes(ZipReader& zip, const std::string& part) {
  DrawingHandler h;
  parse_part(zip, part, h);
  return std::move(h.out);
}

std::map<std::string, std::vector<engine::CommandButton>> read_buttons_part(ZipReader& zip) {
  ButtonsHandler h;
  if (zip.has(kButtonsPart)) parse_part(zip, kButtonsPart, h);
  return std::move(h.out);
}

}  // namespace fileio
