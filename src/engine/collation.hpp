#pragma once
// Ordering of cell values for sorting and for text comparison in formulas.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/value.hpp"

namespace engine {

// Text comparison in pinyin order (ICU "zh" collator), with numeric ordering of
// digit runs ("高一(2)班" < "高一(10)班"), Latin before Han. Case-insensitive unless
// match_case. Returns <0, 0, >0.
int compare_text(std::string_view a, std::string_view b, bool match_case);

// Text comparison inside formulas, criteria and lookups: character by character,
// case-insensitive, digits compared one by one ("10" < "9", "A10" < "A2"); letters
// and Han in the same order as compare_text.
int compare_text_for_formula(std::string_view a, std::string_view b);

// Bytes whose plain comparison (std::string compare / memcmp) orders texts exactly as
// compare_text does, for pre-computing keys once in big sorts.
std::string sort_key(std::string_view text, bool match_case);

// One cell's place in a sort, computed once per row: rank 0 number, 1 text (by its
// sort_key), 2 boolean (as 0/1), 3 error (by code), 4 blank.
struct SortKeyValue {
  std::uint8_t rank = 4;
  double number = 0;
  std::string text_key;
};
// <0, 0, >0 in ascending order (blanks, rank 4, last).
int compare_sort_keys(const SortKeyValue& a, const SortKeyValue& b);

// Sort order, ascending: numbers, then text, then booleans (FALSE < TRUE), then
// errors; Empty compares equal to Empty. Callers put blanks last themselves (blanks
// stay last in both directions).
int compare_for_sort(const Value& a, const Value& b, bool match_case);

// Formula comparison (=, <, > ...): text as compare_text_for_formula, numbers equal
// to 15 significant digits, numbers < text < booleans, as spreadsheets compare mixed
// types.
int compare_for_formula(const Value& a, const Value& b);

}  // namespace engine
