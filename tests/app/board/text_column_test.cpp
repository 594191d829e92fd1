/*
 * Checks that a column of texts reads back what was last stored in each entry, whatever happened
 * to the buffer underneath. The first test drives entries through shorter, longer and empty values
 * and then enough rewrites to force compaction. The second feeds the column views of its own
 * entries and compares columns by content.
 */
#include "app/board/text_column.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mw {
namespace {

std::vector<std::string> texts_of(const TextColumn& column) {
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < column.size(); ++i) texts.emplace_back(column[i]);
  return texts;
}

TEST(TextColumn, EntriesReadWhatWasLastGivenThroughEveryKindOfChange) {
  TextColumn column;
  column.push_back("anna");
  column.push_back("");
  column.push_back("bob");
  column.set(0, "ann");                     // shorter: in place
  column.set(1, "a text longer than sso");  // longer: appended
  column.set(2, "");
  EXPECT_EQ(texts_of(column), (std::vector<std::string>{"ann", "a text longer than sso", ""}));

  // Many rewrites let go of more than the live bytes: the column compacts
  // and still reads the same.
  for (int round = 0; round < 2000; ++round) column.set(static_cast<std::size_t>(round % 3), std::to_string(round));
  // Rounds 1997, 1998 and 1999 are the last to write entries 2, 0 and 1.
  EXPECT_EQ(texts_of(column), (std::vector<std::string>{"1998", "1999", "1997"}));
  column.shrink_to_fit();
  EXPECT_EQ(texts_of(column), (std::vector<std::string>{"1998", "1999", "1997"}));
}

TEST(TextColumn, AnEntryMayBeGivenFromTheColumnItself) {
  TextColumn column;
  column.push_back("first entry, long enough to move");
  for (int i = 0; i < 64; ++i) column.push_back(column[0]);  // the buffer grows under the view
  column.set(1, column[0]);
  // Entries 1 and 64 were copied from entry 0, so rewriting it must leave them alone.
  column.set(0, std::string(100, 'x'));
  EXPECT_EQ(column[1], "first entry, long enough to move");
  EXPECT_EQ(column[64], "first entry, long enough to move");
  EXPECT_EQ(column[0], std::string(100, 'x'));

  TextColumn same;
  for (std::size_t i = 0; i < column.size(); ++i) same.push_back(column[i]);
  // The two columns reached the same texts by different steps, so equality cannot depend on how
  // the buffer is laid out.
  EXPECT_EQ(same, column);
  same.set(3, "other");
  EXPECT_NE(same, column);
}

}  // namespace
}  // namespace mw
