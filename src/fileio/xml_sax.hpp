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
// The handlers of the pieces of a part cut by parse_part_split.
class PieceHandlers {
 public:
  virtual ~PieceHandlers() = default;
  // A handler for piece `index` of `count`, made on the calling thread; the piece's own
  // thread then gives it the piece's events, wrapped in the container's start and end.
  virtual SaxHandler& make(std::size_t index, std::size_t count) = 0;
  // On the piece's thread once its events are all handled (`parsed` false when the
  // piece did not parse): false when the piece cannot be joined.
  virtual bool finish(std::size_t index, bool parsed) = 0;
  // On the calling thread, where the container's start event ends: takes what the
  // pieces read, in document order, into the part's own handler. False when that cannot
  // be done, having changed nothing: the rest of the part is then parsed whole.
  virtual bool join() = 0;
  // What the pieces read is thrown away (the rest of the part is parsed whole).
  virtual void drop() = 0;
};

// Same as parse_part, for a large part with a long run of `item` elements inside its
// `container` element (rows in a sheet's data): the run is cut into pieces parsed and
// handled on several threads (zip.limits().threads), each by its own handler from
// `pieces`, while `handler` gets the events around the run. A part that does not cut
// cleanly, or whose pieces do not join, is given to `handler` as parse_part gives it.
// Parts from zip.limits().cut_part_bytes on are cut. The part is held whole meanwhile.
void parse_part_split(ZipReader& zip, const std::string& part, SaxHandler& handler,
                      PieceHandlers& pieces, std::string_view container, std::string_view item,
                      const RawBytes& raw = {});

// Only checks that a part is well-formed XML, at the parser's full speed (no handlers,
// no limits: for parts this program wrote itself). Throws FormatError naming the part.
void check_part_parses(ZipReader& zip, const std::string& part);

std::string_view local_name(std::string_view qname);
// Decodes the _xHHHH_ escapes that spreadsheet files use for control characters.
std::string decode_ooxml_escapes(std::string_view s);

}  // namespace fileio
