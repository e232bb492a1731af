#pragma once
// The parsed form of a formula: a flat vector of nodes, children by index, so
// copying for a structural edit is one vector copy and walking every reference
// needs no recursion.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/address.hpp"
#include "engine/formula/formula.hpp"
#include "engine/value.hpp"

namespace engine::formula {

struct FunctionDef;

enum class NodeKind : std::uint8_t {
  Number,
  String,
  Bool,
  Error,
  Missing,  // an empty argument: IF(A1,,2)
  Ref,
  Name,  // a defined name; #NAME? when the workbook defines none of that name
  Unary,
  Percent,
  Binary,
  Paren,
  Call,
  Array,  // an array constant {1,2;3,4}: constant kids row by row, `number` columns
  // The whole text of a formula the engine cannot read (without '='), kept as its file
  // wrote it; the only node of its formula.
  Verbatim,
  // A reference to a table's parts as written ("Table1[[#This Row],[列]]", "[@列]"),
  // found by name when computed (see structured_ref.hpp).
  TableRef,
  // A reference into another workbook ("[1]Sheet1!A1"): `ref` holds its book number and
  // cells, `text` its sheet's name (empty for none). The other workbook's cells never move
  // with this one's rows and columns; only its relative parts follow a copy.
  ExtRef,
  // A name another workbook defines ("[1]!名称", "[1]Sheet1!名称"): `ref.book` is the
  // book, `text` the sheet's name (empty for the book's own names), '!' and the name.
  ExtName,
};

enum class Op : std::uint8_t {
  Add,
  Sub,
  Mul,
  Div,
  Pow,
  Concat,
  Eq,
  Ne,
  Lt,
  Gt,
  Le,
  Ge,
  Range,
  Neg,
  Plus,
};

// One coordinate of a reference: an absolute position, or an offset from the
// formula's own cell.
struct Coord {
  std::int32_t v = 0;
  bool abs = false;
  std::int32_t at(std::int32_t origin) const { return abs ? v : origin + v; }
  bool operator==(const Coord&) const = default;
};

enum class RefKind : std::uint8_t { Cell, Area, Cols, Rows };

struct RefSpec {
  SheetId sheet = kNoSheet;  // kNoSheet: the formula's own sheet
  // The last sheet of a 3-D reference (Sheet1:Sheet3!A1), which spans the sheets from
  // `sheet` to it in the workbook's order; kNoSheet for an ordinary reference.
  SheetId sheet2 = kNoSheet;
  // The number of another workbook ("[1]" in the file's text, the place of its link in the
  // workbook's list), 0 for this workbook.
  std::int32_t book = 0;
  RefKind kind = RefKind::Cell;
  Coord row1, col1, row2, col2;  // Cell: row1/col1; Cols: col1/col2; Rows: row1/row2
  // Compares only the parts the kind uses.
  bool operator==(const RefSpec& o) const {
    if (sheet != o.sheet || sheet2 != o.sheet2 || book != o.book || kind != o.kind) return false;
    bool rows = kind != RefKind::Cols, cols = kind != RefKind::Rows, two = kind != RefKind::Cell;
    return (!rows || (row1 == o.row1 && (!two || row2 == o.row2))) &&
           (!cols || (col1 == o.col1 && (!two || col2 == o.col2)));
  }
};

// A sheet name as it must appear before '!': quoted when it holds anything but
// letters, digits and '_', starts with a digit or reads like a reference.
std::string quote_sheet_name(const std::string& name);

// One reference's A1 text as a formula prints it ("'高一(1)班'!C$2:C$99", "#REF!").
std::string ref_to_a1(const RefSpec& ref, CellPos origin, const SheetNames& names);

// The rectangle a reference covers from `origin`, or nullopt when it leaves the sheet.
std::optional<Rect> ref_rect(const RefSpec& ref, CellPos origin);

struct Node {
  NodeKind kind = NodeKind::Number;
  Op op = Op::Add;
  bool boolean = false;
  ErrorCode error = ErrorCode::Value;
  double number = 0;
  std::string text;  // string literal, function or name
  RefSpec ref;
  const FunctionDef* fn = nullptr;  // nullptr for an unknown function
  std::vector<std::int32_t> kids;
  bool operator==(const Node& o) const {
    return kind == o.kind && op == o.op && boolean == o.boolean && error == o.error &&
           (number == o.number || (number != number && o.number != o.number)) && text == o.text &&
           ref == o.ref && kids == o.kids;
  }
};

class Formula {
 public:
  std::vector<Node> nodes;
  std::int32_t root = 0;
  bool is_volatile = false;
  // Calls a function the engine does not have (or names something it cannot
  // resolve): the cell keeps the result its file stored instead of being computed.
  bool uncomputed = false;
  // Uses a defined name: computed when the workbook defines every name it uses, else
  // kept like an uncomputed formula.
  bool has_names = false;
  // A cell of an array formula (entered over a range as one): the range's size and
  // this cell's place in it. Zero rows for an ordinary formula.
  ArrayShape array;
  bool operator==(const Formula& o) const {
    return root == o.root && nodes == o.nodes && array == o.array;
  }
  // shape_hash once computed (0: not yet); a tree does not change once it is shared,
  // and a copy, which may, computes its own.
  struct HashCache {
    mutable std::atomic<std::uint64_t> value{0};
    HashCache() = default;
    HashCache(const HashCache&) {}
    HashCache& operator=(const HashCache&) {
      value.store(0, std::memory_order_relaxed);
      return *this;
    }
  } hash_cache;
};

}  // namespace engine::formula
