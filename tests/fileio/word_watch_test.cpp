// Words looked for in bytes that come in pieces: found whole in a piece, across the seam
// of two pieces, across many one-byte pieces; not found when only parts of them come.

#include "fileio/word_watch.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

bool found_in(const std::vector<std::string>& pieces) {
  fileio::WordWatch watch{"oleObjects", "controls"};
  for (const std::string& p : pieces) watch.feed(p);
  return watch.found();
}

TEST(WordWatch, FindsAWordWhereverThePiecesAreCut) {
  const std::string text = "<worksheet><sheetData/><controls><control/></controls></worksheet>";
  for (std::size_t cut = 0; cut <= text.size(); ++cut)
    EXPECT_TRUE(found_in({text.substr(0, cut), text.substr(cut)})) << cut;
  std::vector<std::string> bytes;
  for (char c : std::string("ab<oleObjects>")) bytes.emplace_back(1, c);
  EXPECT_TRUE(found_in(bytes));
  // A short piece between two halves of the word.
  EXPECT_TRUE(found_in({"<ole", "Obj", "ects>"}));
}

TEST(WordWatch, PartsOfWordsAreNotTheWords) {
  EXPECT_FALSE(found_in({"<oleObject r:id=\"1\"/><control", "<c><v>1</v></c>"}));
  EXPECT_FALSE(found_in({"oleObj", "ect", "", "contr", "ol"}));
  EXPECT_FALSE(found_in({}));
}

}  // namespace
