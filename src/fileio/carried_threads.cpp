#include "fileio/carried_threads.hpp"

#include <map>

#include <fmt/format.h>

#include "fileio/carried_drawing_reader.hpp"
#include "fileio/carried_drawing_writer.hpp"
#include "fileio/carried_xml.hpp"
#include "fileio/read_error.hpp"
#include "fileio/xlsx_patch.hpp"
#include "fileio/xml_escape.hpp"
#include "fileio/xml_sax.hpp"

namespace fileio {

namespace {

constexpr const char* kType =
    "http://schemas.microsoft.com/office/2017/10/relationships/threadedComment";
constexpr const char* kContentType = "application/vnd.ms-excel.threadedcomments+xml";

}  // namespace

std::optional<engine::ThreadedComments> read_threaded_comments(ZipReader& zip,
                                                               const std::string& part) {
  try {
    if (!zip.has(part) || !related_parts(zip, part).empty()) return std::nullopt;
    check_part_parses(zip, part);
  } catch (const FormatError&) {
    return std::nullopt;
  }
  const std::string xml = zip.read(part);
  const std::size_t root = root_start(xml);
  if (root == std::string::npos) return std::nullopt;
  engine::ThreadedComments out;
  out.part = part;
  out.head = xml.substr(0, start_tag_end(xml, root));
  out.tail = fmt::format("</{}>", element_name_at(xml, root));
  for (auto [b, e] : child_elements(xml, root)) {
    std::string_view one = std::string_view(xml).substr(b, e - b);
    if (local_name(element_name_at(one, 0)) != "threadedComment") continue;
    std::string_view tag = one.substr(0, start_tag_end(one, 0));
    out.comments.push_back({std::string(one), unescape_xml(attribute_value(tag, "id")),
                            unescape_xml(attribute_value(tag, "parentId"))});
  }
  return out;
}

namespace {

// Thread id -> the cell its note has now.
std::map<std::string, std::string> note_cells(const engine::Sheet& s) {
  std::map<std::string, std::string> out;
  for (const auto& [at, note] : s.comments())
    if (note.author.starts_with("tc="))
      out[note.author.substr(3)] = engine::a1_name(at.first, at.second);
  return out;
}

}  // namespace

bool threads_have_notes(const engine::Sheet& s) {
  const auto cells = note_cells(s);
  for (const engine::ThreadedComments::Entry& c : s.threaded_comments.comments)
    if (!cells.contains(c.parent.empty() ? c.id : c.parent)) return false;
  return true;
}

ThreadsXml threaded_comments_xml(const engine::Sheet& s, std::size_t sheet_number) {
  const engine::ThreadedComments& t = s.threaded_comments;
  if (t.empty()) return {};
  const auto cell_of = note_cells(s);
  std::string body;
  for (const engine::ThreadedComments::Entry& c : t.comments) {
    auto cell = cell_of.find(c.parent.empty() ? c.id : c.parent);
    if (cell == cell_of.end()) continue;  // its note went with its cells
    std::string one = c.xml;
    set_attribute(one, 0, "ref", xml_escape(cell->second));
    body += one;
  }
  if (body.empty()) return {};
  // No other writer of this program makes such parts: the number is the sheet's.
  return {fmt::format("xl/threadedComments/threadedComment{}.xml", sheet_number),
          t.head + body + t.tail};
}

void insert_threaded_comments(ZipWriter& zip, const std::string& sheet_part, std::string& types,
                              const ThreadsXml& threads) {
  if (threads.part.empty()) return;
  zip.put(threads.part, threads.xml);
  add_content_type(types, "/" + threads.part, kContentType);
  add_relationship(zip, sheet_part, "rIdKeptThreads", kType, "/" + threads.part);
}

}  // namespace fileio
