#pragma once
// Small surgery on XML kept as text (carried parts): finding elements and their
// ends, reading and rewriting an anchor's corners and relationship ids, so that
// only the pieces that must change are touched.

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/drawing.hpp"

namespace fileio {

// The qualified name of the element whose start tag begins at `at` ('<').
std::string_view element_name_at(std::string_view xml, std::size_t at);
// The end (one past '>') of the start tag beginning at `at`, quotes respected.
std::size_t start_tag_end(std::string_view xml, std::size_t at);
// The end (one past its last '>') of the element whose start tag begins at `at`;
// npos when the XML ends first.
std::size_t element_end(std::string_view xml, std::size_t at);
// The start of the root element (past the declaration, comments, processing
// instructions); npos when there is none.
std::size_t root_start(std::string_view xml);
// The child elements of the element starting at `at`, as (start, end) pairs.
std::vector<std::pair<std::size_t, std::size_t>> child_elements(std::string_view xml,
                                                                std::size_t at);
// The value of the attribute `name` (qualified as written) of a start tag, as
// written (entities unresolved); empty when absent.
std::string attribute_value(std::string_view tag, std::string_view name);
// Sets the attribute `name` of the start tag beginning at `at` to `value` (already
// escaped), adding it when absent.
void set_attribute(std::string& xml, std::size_t at, std::string_view name, std::string_view value);
// The start of the first element with this local name (any prefix); npos when none.
std::size_t find_element(std::string_view xml, std::string_view local);
// Element content or an attribute value with its entities resolved.
std::string unescape_xml(std::string_view text);
// ASCII letters in lower case: part names compare so.
std::string lower_ascii(std::string_view s);
// "xdr:wsDr" -> "xdr:"; "wsDr" -> "".
std::string prefix_of(std::string_view qname);
// The prefixes bound anywhere in `xml` to the package relationships namespace.
std::set<std::string> relationship_prefixes(std::string_view xml);
// The namespace declarations of the start tag beginning at `at` (" xmlns:a=\"...\"").
std::string namespace_declarations(std::string_view xml, std::size_t at);

// An anchor element (twoCellAnchor, oneCellAnchor, absoluteAnchor, or an alternate
// content wrapping one) read into the model; false when it holds no anchor.
bool read_anchor(std::string_view xml, engine::DrawingAnchor& out);
// The anchor's XML with its corners as the model holds them.
std::string anchor_xml(const engine::DrawingAnchor& a);
// The <anchor> an embedded object's or a control's entry in the sheet holds, read
// into the model (its kind from whether it moves and sizes with its cells); false
// when it holds none.
bool read_object_anchor(std::string_view xml, engine::DrawingAnchor& out);
// `xml` with the corners of its <anchor> as the model holds them.
std::string object_anchor_xml(std::string_view xml, const engine::DrawingAnchor& a);
// `xml` with every relationship attribute (prefix in `prefixes`) whose value is in
// `ids` given `id_prefix` before its value.
std::string rename_relationship_ids(std::string_view xml, const std::set<std::string>& prefixes,
                                    const std::set<std::string>& ids, std::string_view id_prefix);

}  // namespace fileio
