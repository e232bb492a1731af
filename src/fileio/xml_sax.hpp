#pragma once
// Streaming XML (expat): parts are parsed chunk by chunk as they inflate, so a
// sheet never exists as a tree. Element and attribute names reach handlers without
// their namespace prefix ("x:c" -> "c"), since writers differ in prefixes.

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fileio/zip_archive.hpp"

namespace fileio {

class XmlAttrs {
 public:
  explicit XmlAttrs(const char** atts) : atts_(atts) {}
  // The value of the attribute with this local name, or nullptr.
  const char* get(std::string_view local) const;
  // Same, matching the qualified name exactly ("r:id", "o:spid").
  const char* get_qualified(std::string_view qname) const;
  // Every attribute as (local name, value), in document order.
  std::vector<std::pair<std::string, std::string>> all() const;
  // The parser's own list: qualified name, value, …, nullptr.
  const char** raw() const { return atts_; }

 private:
  const char** atts_;
};

class SaxHandler {
 public:
  virtual ~SaxHandler() = default;
  virtual void on_start(std::string_view name, const XmlAttrs& attrs) = 0;
  virtual void on_end(std::string_view name) = 0;
  virtual void on_text(std::string_view) {}
};

// Parses one part of the package. Malformed XML, a document type declaration and
// an exception of the handler all end the parse with FormatError naming the part.
// `raw`, when given, sees the part's bytes as they are parsed, in order.
using RawBytes = std::function<void(std::string_view)>;
void parse_part(ZipReader& zip, const std::string& part, SaxHandler& handler,
                const RawBytes& raw = {});
// Same for XML held in memory (parts read whole, tests).
void parse_xml(std::string_view xml, const std::string& part, SaxHandler& handler);
// Same as parse_part, for a large part with a long run of `item` elements inside its
// `container` element (rows in a sheet's data): the run is cut into pieces parsed on
// several threads (zip.limits().threads), and the handler gets every event on the
// calling thread, in document order, exactly as parse_part would give them. The part
// is held whole meanwhile, with its events: about twice its size.
inline constexpr std::uint64_t kSplitPartBytes = std::uint64_t{1} << 20;  // smallest cut
void parse_part_split(ZipReader& zip, const std::string& part, SaxHandler& handler,
                      std::string_view container, std::string_view item, const RawBytes& raw = {});

// Only checks that a part is well-formed XML, at the parser's full speed (no handlers,
// no limits: for parts this program wrote itself). Throws FormatError naming the part.
void check_part_parses(ZipReader& zip, const std::string& part);

std::string_view local_name(std::string_view qname);
// Decodes the _xHHHH_ escapes that spreadsheet files use for control characters.
std::string decode_ooxml_escapes(std::string_view s);

}  // namespace fileio
