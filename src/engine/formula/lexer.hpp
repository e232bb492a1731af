#pragma once
// Splits formula text into tokens. References are recognised whole here
// (sheet prefix, '$' parts, A1:B3, C:C, 3:5, R1C1 forms) because whether "A" or
// "3" is part of a reference depends on what follows it.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/formula/ast.hpp"

namespace engine::formula {

enum class TokKind : std::uint8_t {
  Number,
  String,
  Error,
  Bool,
  Ref,
  Func,  // a name directly followed by '('; the '(' is consumed with it
  Name,
  TableRef,  // a table's name (or none) with its bracketed part, as written
  Op,
  LParen,
  RParen,
  Comma,
  LBrace,     // '{' opening an array constant
  RBrace,     // '}'
  Semicolon,  // ';' between the rows of an array constant
  End,
};

struct Token {
  TokKind kind = TokKind::End;
  std::size_t pos = 0;  // byte offset in the formula text
  double number = 0;
  std::string text;  // operator, function name (upper case), string or name
  ErrorCode error = ErrorCode::Value;
  bool boolean = false;
  RefSpec ref;
};

struct LexOptions {
  bool r1c1 = false;
  CellPos origin;
};

std::vector<Token> tokenize(std::string_view text, std::size_t start, const LexOptions& options,
                            const SheetNames& names);

// Throws engine::Error "公式有误：第 N 个字符处<what>", N counting characters from 1.
[[noreturn]] void fail_at(std::string_view text, std::size_t byte_pos, std::string_view what);
[[noreturn]] void fail(std::string_view what);

// Puts reversed corners in order, as a spreadsheet does when the formula is entered.
void normalise_ref(RefSpec& r, CellPos origin);

// Letters, digits, '_', '.', and anything beyond ASCII may continue a name.
bool is_name_char(char ch);

}  // namespace engine::formula
