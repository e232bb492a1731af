#include "fileio/xml_sax.hpp"

#include <expat.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <thread>

namespace fileio {

std::string_view local_name(std::string_view qname) {
  auto colon = qname.find(':');
  return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

namespace {

// local_name(qname) == local, without measuring qname first (called for every
// attribute of every cell).
bool has_local_name(const char* qname, std::string_view local) {
  const char* n = qname;
  for (const char* p = qname; *p; ++p)
    if (*p == ':' && n == qname) n = p + 1;
  std::size_t i = 0;
  for (; i < local.size(); ++i)
    if (n[i] != local[i]) return false;  // also where n ends first
  return n[i] == '\0';
}

}  // namespace

const char* XmlAttrs::get(std::string_view local) const {
  for (const char** a = atts_; a && *a; a += 2)
    if (has_local_name(a[0], local)) return a[1];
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

// No package part nests anywhere near this deep; without a bound, a small file of
// millions of nested elements costs gigabytes of parser state.
constexpr int kMaxDepth = 256;
// The longest run of markup (a tag with its attributes, a comment, a processing
// instruction, a CDATA section) passed to the parser. The parser rescans a token that
// spans chunks from its start, so one huge token costs time growing with its square.
constexpr std::size_t kMaxMarkupBytes = std::size_t{1} << 20;

struct ParseState {
  XML_Parser parser;
  SaxHandler* handler;
  std::exception_ptr error;
  bool doctype = false;
  int depth = 0;
  bool too_deep = false;
};

// Follows the markup structure of the bytes ahead of the parser, just far enough to
// measure how long each piece of markup runs.
class MarkupMeter {
 public:
  // False when a piece of markup grows past the limit.
  bool feed(std::string_view chunk) {
    const char* p = chunk.data();
    const char* end = p + chunk.size();
    while (p < end) {
      switch (state_) {
        case State::Text: {
          const void* lt = std::memchr(p, '<', static_cast<std::size_t>(end - p));
          if (!lt) return true;
          p = static_cast<const char*>(lt) + 1;
          state_ = State::Open;
          length_ = 1;
          opening_.clear();
          break;
        }
        case State::Open:
          if (opening_.empty() && *p != '?' && *p != '!') {  // a tag: by far the most
            state_ = State::Tag;
            continue;
          }
          // Tell comments, CDATA sections and processing instructions from tags by
          // their first characters.
          opening_ += *p;
          if (opening_ == "?") {
            state_ = State::Until;
            closer_ = "?>";
          } else if (opening_ == "!--") {
            state_ = State::Until;
            closer_ = "-->";
          } else if (opening_ == "![CDATA[") {
            state_ = State::Until;
            closer_ = "]]>";
          } else if (opening_[0] != '!' ||
                     (opening_.size() > 1 && opening_ != "!-" &&
                      std::string_view("![CDATA[").substr(0, opening_.size()) != opening_)) {
            state_ = State::Tag;
            continue;  // this character belongs to the tag
          }
          ++p;
          ++length_;
          break;
        case State::Tag: {
          const char* q = p;
          while (q < end && *q != '>' && *q != '"' && *q != '\'') ++q;
          length_ += static_cast<std::size_t>(q - p);
          p = q;
          if (p == end) break;
          const char c = *p++;
          ++length_;
          if (c == '>') {
            state_ = State::Text;
          } else {
            quote_ = c;
            state_ = State::Quoted;
          }
          break;
        }
        case State::Quoted: {
          const char* q =
              static_cast<const char*>(std::memchr(p, quote_, static_cast<std::size_t>(end - p)));
          std::size_t n = static_cast<std::size_t>((q ? q + 1 : end) - p);
          length_ += n;
          p += n;
          if (q) state_ = State::Tag;
          break;
        }
        case State::Until: {
          const char c = *p++;
          ++length_;
          tail_ = (tail_ + c).substr(tail_.size() + 1 > closer_.size() ? 1 : 0);
          if (tail_ == closer_) {
            state_ = State::Text;
            tail_.clear();
          }
          break;
        }
      }
      if (state_ != State::Text && length_ > kMaxMarkupBytes) return false;
    }
    return true;
  }

 private:
  enum class State { Text, Open, Tag, Quoted, Until };
  State state_ = State::Text;
  std::size_t length_ = 0;
  std::string opening_, closer_, tail_;
  char quote_ = '"';
};

void stop(ParseState& st) {
  XML_StopParser(st.parser, XML_FALSE);
}

void on_start(void* data, const XML_Char* name, const XML_Char** atts) {
  auto& st = *static_cast<ParseState*>(data);
  if (++st.depth > kMaxDepth) {
    st.too_deep = true;
    stop(st);
    return;
  }
  try {
    st.handler->on_start(local_name(name), XmlAttrs(atts));
  } catch (...) {
    st.error = std::current_exception();
    stop(st);
  }
}

void on_end(void* data, const XML_Char* name) {
  auto& st = *static_cast<ParseState*>(data);
  --st.depth;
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
  // depth: how deep in the document the XML given begins (a piece of a part).
  Parser(const std::string& part, SaxHandler& handler, int depth = 0) : part_(part) {
    st_.depth = depth;
    st_.parser = XML_ParserCreate("UTF-8");
    if (!st_.parser) throw std::bad_alloc();
    st_.handler = &handler;
    XML_SetUserData(st_.parser, &st_);
    XML_SetElementHandler(st_.parser, fileio::on_start, fileio::on_end);
    XML_SetCharacterDataHandler(st_.parser, fileio::on_text);
    XML_SetStartDoctypeDeclHandler(st_.parser, on_doctype);
  }
  ~Parser() { XML_ParserFree(st_.parser); }
  // Where the event being handled begins, in bytes from the start of the XML given.
  std::int64_t offset() const { return XML_GetCurrentByteIndex(st_.parser); }
  int depth() const { return st_.depth; }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  void feed(std::string_view chunk, bool last) {
    if (done_) return;
    if (!meter_.feed(chunk)) {
      done_ = true;
      fail(part_ + " 含有超过 " + std::to_string(kMaxMarkupBytes >> 20) +
           " MB 的标记（标签、属性或注释），文件可能已损坏");
    }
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
    if (st_.too_deep)
      fail(part_ + " 的元素嵌套超过 " + std::to_string(kMaxDepth) + " 层，文件可能已损坏");
    fail(part_ + " 第 " + std::to_string(XML_GetCurrentLineNumber(st_.parser)) +
         " 行 XML 格式错误（" + XML_ErrorString(XML_GetErrorCode(st_.parser)) + "）");
  }

 private:
  std::string part_;
  ParseState st_{};
  MarkupMeter meter_;
  bool done_ = false;
};

}  // namespace

namespace {

// The events of a piece of XML, kept to be handed on later: 'S' name NUL (attribute
// qname NUL value NUL)* NUL; 'E' name NUL; 'T' length (4 bytes) text. XML holds no NUL;
// a local name ends where its qualified name ends.
class Recording : public SaxHandler {
 public:
  void on_start(std::string_view name, const XmlAttrs& a) override {
    ++tags_;
    bytes_ += 'S';
    put(name);
    for (const char** p = a.raw(); p && *p; p += 2) {
      put(p[0]);
      put(p[1]);
    }
    bytes_ += '\0';
    if (parser_ && !found_ && parser_->offset() == watch_at_) {
      found_ = bytes_.size();
      found_depth_ = parser_->depth();
      found_tags_ = tags_;
    }
  }
  void on_end(std::string_view name) override {
    ++tags_;
    bytes_ += 'E';
    put(name);
  }
  void on_text(std::string_view s) override {
    bytes_ += 'T';
    const auto n = static_cast<std::uint32_t>(s.size());
    bytes_.append(reinterpret_cast<const char*>(&n), sizeof n);
    bytes_.append(s);
  }

  // Notes where the start event that begins at `offset` of what `parser` reads ends.
  void watch(const Parser* parser, std::int64_t offset) {
    parser_ = parser;
    watch_at_ = offset;
  }
  // Bytes up to the end of that event; 0 when there was none.
  std::size_t found() const { return found_; }
  int found_depth() const { return found_depth_; }
  // Start and end events up to that one, itself included.
  std::size_t found_tags() const { return found_tags_; }
  const std::string& bytes() const { return bytes_; }

 private:
  void put(std::string_view s) {
    bytes_.append(s);
    bytes_ += '\0';
  }
  std::string bytes_;
  const Parser* parser_ = nullptr;
  std::int64_t watch_at_ = 0;
  std::size_t found_ = 0;
  int found_depth_ = 0;
  std::size_t tags_ = 0, found_tags_ = 0;
};

// Hands on the events that follow the first `skipped` start and end events (text
// among those goes too): a handler given the beginning of a part already gets the rest.
class AfterTags : public SaxHandler {
 public:
  AfterTags(SaxHandler& to, std::size_t skipped) : to_(to), left_(skipped) {}
  void on_start(std::string_view name, const XmlAttrs& a) override {
    if (left_ == 0)
      to_.on_start(name, a);
    else
      --left_;
  }
  void on_end(std::string_view name) override {
    if (left_ == 0)
      to_.on_end(name);
    else
      --left_;
  }
  void on_text(std::string_view s) override {
    if (left_ == 0) to_.on_text(s);
  }

 private:
  SaxHandler& to_;
  std::size_t left_;
};

// Hands recorded events to `handler` as the parser would have.
void replay(std::string_view bytes, SaxHandler& handler) {
  std::vector<const char*> atts;
  std::size_t i = 0;
  auto cstr = [&] {
    const char* s = bytes.data() + i;
    i += std::strlen(s) + 1;
    return s;
  };
  while (i < bytes.size()) {
    const char kind = bytes[i++];
    if (kind == 'S') {
      const char* name = cstr();
      atts.clear();
      while (bytes[i] != '\0') {
        atts.push_back(cstr());
        atts.push_back(cstr());
      }
      ++i;
      atts.push_back(nullptr);
      handler.on_start(name, XmlAttrs(atts.data()));
    } else if (kind == 'E') {
      handler.on_end(cstr());
    } else {
      std::uint32_t n;
      std::memcpy(&n, bytes.data() + i, sizeof n);
      i += sizeof n;
      handler.on_text(bytes.substr(i, n));
      i += n;
    }
  }
}

}  // namespace

void parse_part(ZipReader& zip, const std::string& part, SaxHandler& handler, const RawBytes& raw) {
  Parser p(part, handler);
  zip.stream(part, [&](std::string_view chunk) {
    if (raw) raw(chunk);
    p.feed(chunk, false);
  });
  p.feed({}, true);
}

namespace {

constexpr unsigned kMaxPieces = 16;

// Feeds `xml`, which begins at `offset` of its part, in the chunks a streamed part
// comes in: the markup limit then judges the same bytes the same way.
void feed_as_streamed(Parser& parser, std::string_view xml, std::size_t offset) {
  while (!xml.empty()) {
    const std::size_t n = std::min(xml.size(), kStreamChunk - offset % kStreamChunk);
    parser.feed(xml.substr(0, n), false);
    xml.remove_prefix(n);
    offset += n;
  }
}

}  // namespace

void parse_part_split(ZipReader& zip, const std::string& part, SaxHandler& handler,
                      PieceHandlers& pieces, std::string_view container, std::string_view item,
                      const RawBytes& raw) {
  const std::uint64_t cut_bytes = std::max<std::uint64_t>(zip.limits().cut_part_bytes, 2);
  // The smallest piece: formula-heavy sheets take long per byte, so even a part just
  // over the cut goes to as many threads as it may.
  const std::size_t piece_bytes =
      static_cast<std::size_t>(std::max<std::uint64_t>(cut_bytes / 8, 1));
  // By default a part's pieces may take every core, not the eight the sheets share: the
  // largest part is the last one left, and once the others are read its pieces alone
  // are running.
  unsigned threads = zip.limits().threads;
  if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxPieces);
  if (threads <= 1 || zip.stated_size(part) < cut_bytes) return parse_part(zip, part, handler, raw);

  std::string xml = zip.read(part);
  if (raw) raw(xml);
  auto whole = [&](SaxHandler& to) {
    Parser parser(part, to);
    feed_as_streamed(parser, xml, 0);
    parser.feed({}, true);
  };
  const std::string open = fmt::format("<{}>", container);
  const std::string close = fmt::format("</{}>", container);
  const std::size_t p = xml.find(open), q = xml.rfind(close);
  if (p == std::string::npos || q == std::string::npos || q < p + open.size())
    return whole(handler);

  // The part with the container left empty: where its start event ends among the
  // events tells that the text found is the element itself (not in a comment).
  Recording outline;
  try {
    Parser parser(part, outline);
    outline.watch(&parser, static_cast<std::int64_t>(p));
    feed_as_streamed(parser, std::string_view(xml).substr(0, p + open.size()), 0);
    feed_as_streamed(parser, std::string_view(xml).substr(q), q);
    parser.feed({}, true);
  } catch (const FormatError&) {
    return whole(handler);  // told as the whole part tells it
  }
  if (!outline.found()) return whole(handler);

  // The run cut after an item's end tag; a cut inside a comment or a CDATA section
  // leaves a piece that does not parse, and the rest of the part is parsed whole.
  const std::string_view run(xml.data() + p + open.size(), q - p - open.size());
  const std::string item_end = fmt::format("</{}>", item);
  const std::size_t count = std::min<std::size_t>(threads, run.size() / piece_bytes + 1);
  std::vector<std::string_view> cut;
  std::size_t from = 0;
  for (std::size_t k = 1; k < count; ++k) {
    const std::size_t at = run.find(item_end, std::max(from, run.size() * k / count));
    if (at == std::string_view::npos) break;
    cut.push_back(run.substr(from, at + item_end.size() - from));
    from = at + item_end.size();
  }
  cut.push_back(run.substr(from));

  const std::string_view events(outline.bytes());
  auto replay_events = [&](std::string_view some) {
    try {
      replay(some, handler);
    } catch (const FormatError& e) {
      fail(part + "：" + e.what());
    }
  };
  // The handler has what comes before the run first: the pieces' handlers may read
  // what it made of that (never write it) while they run.
  replay_events(events.substr(0, outline.found()));
  std::vector<SaxHandler*> handlers;
  for (std::size_t k = 0; k < cut.size(); ++k) handlers.push_back(&pieces.make(k, cut.size()));
  std::vector<char> joinable(cut.size(), 0);
  // Each thread touches only its own piece's handler and its own flag.
  auto parse_piece = [&](std::size_t k) {
    bool parsed = false;
    try {
      Parser parser(part, *handlers[k], outline.found_depth() - 1);
      parser.feed(open, false);
      feed_as_streamed(parser, cut[k], static_cast<std::size_t>(cut[k].data() - xml.data()));
      parser.feed(close, true);
      parsed = true;
    } catch (...) {
      // the whole part's parse tells what is wrong
    }
    try {
      joinable[k] = pieces.finish(k, parsed) && parsed;
    } catch (...) {
      joinable[k] = 0;
    }
  };
  {
    std::vector<std::jthread> helpers;
    for (std::size_t k = 1; k < cut.size(); ++k) helpers.emplace_back(parse_piece, k);
    parse_piece(0);
  }
  const bool all = std::all_of(joinable.begin(), joinable.end(), [](char j) { return j != 0; });
  if (!all || !pieces.join()) {
    pieces.drop();
    AfterTags rest(handler, outline.found_tags());
    return whole(rest);
  }
  xml = std::string();
  replay_events(events.substr(outline.found()));
}

void check_part_parses(ZipReader& zip, const std::string& part) {
  XML_Parser parser = XML_ParserCreate("UTF-8");
  if (!parser) throw std::bad_alloc();
  struct Free {
    XML_Parser p;
    ~Free() { XML_ParserFree(p); }
  } free_parser{parser};
  auto feed = [&](std::string_view chunk, bool last) {
    if (XML_Parse(parser, chunk.data(), static_cast<int>(chunk.size()), last ? 1 : 0) !=
        XML_STATUS_OK)
      fail(part + " 第 " + std::to_string(XML_GetCurrentLineNumber(parser)) + " 行 XML 格式错误（" +
           XML_ErrorString(XML_GetErrorCode(parser)) + "）");
  };
  zip.stream(part, [&](std::string_view chunk) { feed(chunk, false); });
  feed({}, true);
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
        // Half of a surrogate pair is no character on its own.
        if (v >= 0xD800 && v <= 0xDFFF) v = 0xFFFD;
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
