#include "fileio/xml_sax.hpp"

#include <expat.h>

#include <cstring>

namespace fileio {

std::string_view local_name(std::string_view qname) {
  auto colon = qname.find(':');
  return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

const char* XmlAttrs::get(std::string_view local) const {
  for (const char** a = atts_; a && *a; a += 2)
    if (local_name(a[0]) == local) return a[1];
  return nullptr;
}

const char* XmlAttrs::get_qualified(std::string_view qname) const {
  for (const char** a = atts_; a && *a; a += 2)
    if (qname == a[0]) return a[1];
  return nullptr;
}

std::vector<std::pair<std::string, std::string>> XmlAttrs::all() const {
  std::vector<std::pair<std::string, std::string>> out;
  for (const char** a = atts_; a && *a; a += 2) out.emplace_back(local_name(a[0]), a[1]);
  return out;
}

namespace {

struct ParseState {
  XML_Parser parser;
  SaxHandler* handler;
  std::exception_ptr error;
  bool doctype = false;
};

void stop(ParseState& st) {
  XML_StopParser(st.parser, XML_FALSE);
}

void on_start(void* data, const XML_Char* name, const XML_Char** atts) {
  auto& st = *static_cast<ParseState*>(data);
  try {
    st.handler->on_start(local_name(name), XmlAttrs(atts));
  } catch (...) {
    st.error = std::current_exception();
    stop(st);
  }
}

void on_end(void* data, const XML_Char* name) {
  auto& st = *static_cast<ParseState*>(data);
  try {
    st.handler->on_end(local_name(name));
  } catch (...) {
    st.error = std::current_exception();
    stop(st);
  }
}

void on_text(void* data, const XML_Char* s, int len) {
  auto& st = *static_cast<ParseState*>(data);
  try {
    st.handler->on_text(std::string_view(s, static_cast<std::size_t>(len)));
  } catch (...) {
    st.error = std::current_exception();
    stop(st);
  }
}

// Package parts never need a DTD; refusing them rules out entity expansion attacks.
void on_doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  auto& st = *static_cast<ParseState*>(data);
  st.doctype = true;
  stop(st);
}

class Parser {
 public:
  Parser(const std::string& part, SaxHandler& handler) : part_(part) {
    st_.parser = XML_ParserCreate("UTF-8");
    if (!st_.parser) throw std::bad_alloc();
    st_.handler = &handler;
    XML_SetUserData(st_.parser, &st_);
    XML_SetElementHandler(st_.parser, fileio::on_start, fileio::on_end);
    XML_SetCharacterDataHandler(st_.parser, fileio::on_text);
    XML_SetStartDoctypeDeclHandler(st_.parser, on_doctype);
  }
  ~Parser() { XML_ParserFree(st_.parser); }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  void feed(std::string_view chunk, bool last) {
    if (done_) return;
    if (XML_Parse(st_.parser, chunk.data(), static_cast<int>(chunk.size()), last ? 1 : 0) ==
        XML_STATUS_OK)
      return;
    done_ = true;
    if (st_.error) {
      try {
        std::rethrow_exception(st_.error);
      } catch (const FormatError& e) {
        fail(part_ + "：" + e.what());
      }
    }
    if (st_.doctype) fail(part_ + " 含有不允许的文档类型声明");
    fail(part_ + " 第 " + std::to_string(XML_GetCurrentLineNumber(st_.parser)) +
         " 行 XML 格式错误（" + XML_ErrorString(XML_GetErrorCode(st_.parser)) + "）");
  }

 private:
  std::string part_;
  ParseState st_{};
  bool done_ = false;
};

}  // namespace

void parse_part(ZipReader& zip, const std::string& part, SaxHandler& handler) {
  Parser p(part, handler);
  zip.stream(part, [&](std::string_view chunk) { p.feed(chunk, false); });
  p.feed({}, true);
}

void parse_xml(std::string_view xml, const std::string& part, SaxHandler& handler) {
  Parser p(part, handler);
  constexpr std::size_t kMax = 1 << 30;
  while (xml.size() > kMax) {
    p.feed(xml.substr(0, kMax), false);
    xml.remove_prefix(kMax);
  }
  p.feed(xml, true);
}

std::string decode_ooxml_escapes(std::string_view s) {
  if (s.find("_x") == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size());
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '_' && i + 6 < s.size() && s[i + 1] == 'x' && s[i + 6] == '_') {
      int v = 0;
      bool ok = true;
      for (int k = 2; k < 6; ++k) {
        int h = hex(s[i + k]);
        if (h < 0) ok = false;
        v = v * 16 + h;
      }
      if (ok) {
        // Code points below 0x800 are what these escapes carry in practice.
        if (v < 0x80) {
          out += static_cast<char>(v);
        } else if (v < 0x800) {
          out += static_cast<char>(0xC0 | (v >> 6));
          out += static_cast<char>(0x80 | (v & 0x3F));
        } else {
          out += static_cast<char>(0xE0 | (v >> 12));
          out += static_cast<char>(0x80 | ((v >> 6) & 0x3F));
          out += static_cast<char>(0x80 | (v & 0x3F));
        }
        i += 6;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

}  // namespace fileio
