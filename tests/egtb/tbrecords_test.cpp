// The record list and the lookup from piece counts to a record.
#include <gtest/gtest.h>

#include <cstring>

#include "egtb/tbrecords.h"

namespace {

// counts: white p n b r q, black p n b r q.
int recordOf(std::initializer_list<int32_t> counts) {
  int32_t c[10] = {};
  int i = 0;
  for (int32_t v : counts) c[i++] = v;
  return tbRecordOf(c);
}

TEST(TbRecords, NamesCountsAndFlags) {
  initTbRecords();
  EXPECT_STREQ(tbRecord(0).name, "kk");
  const int kqrpkq = tbRecordByName("kqrpkq");
  ASSERT_EQ(kqrpkq, 439);
  const TbRecord& r = tbRecord(kqrpkq);
  EXPECT_EQ(r.pieceCount, 6);
  const uint8_t counts[10] = {1, 0, 0, 1, 1, 0, 0, 0, 0, 1};
  EXPECT_EQ(std::memcmp(r.counts, counts, 10), 0);
  EXPECT_EQ(r.flags & TbTwoByte, TbTwoByte);
  EXPECT_EQ(tbRecord(tbRecordByName("krnknn")).flags & TbTwoByte, TbTwoByte);
  EXPECT_EQ(tbRecord(tbRecordByName("kqqpkq")).flags & TbTwoByte, 0);
  EXPECT_EQ(tbRecordByName("kqqqkqq"), 0);

  int symmetric = 0;
  for (int n = 1; n < TbRecordCount; ++n) symmetric += (tbRecord(n).flags & TbSymmetric) != 0;
  EXPECT_EQ(symmetric, 19);
  EXPECT_TRUE(tbRecord(tbRecordByName("krkr")).flags & TbSymmetric);
  EXPECT_TRUE(tbRecord(tbRecordByName("kqpkqp")).flags & TbSymmetric);
  EXPECT_FALSE(tbRecord(tbRecordByName("kqkr")).flags & TbSymmetric);
}

TEST(TbRecords, LookupByCounts) {
  initTbRecords();
  const int kqkr = tbRecordByName("kqkr");
  EXPECT_EQ(recordOf({0, 0, 0, 0, 1, 0, 0, 0, 1, 0}), kqkr);
  EXPECT_EQ(recordOf({0, 0, 0, 1, 0, 0, 0, 0, 0, 1}), -kqkr);
  EXPECT_EQ(recordOf({0, 0, 0, 1, 0, 0, 0, 0, 1, 0}), tbRecordByName("krkr"));
  EXPECT_EQ(recordOf({1, 0, 0, 0, 0, 1, 0, 0, 0, 0}), tbRecordByName("kpkp"));
  EXPECT_EQ(recordOf({1, 0, 0, 0, 0, 0, 0, 0, 0, 0}), tbRecordByName("kpk"));
  EXPECT_EQ(recordOf({0, 0, 0, 0, 0, 1, 0, 0, 0, 0}), -tbRecordByName("kpk"));
  // Nothing, too much material, a count beyond any record, a negative one.
  EXPECT_EQ(recordOf({0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), 0);
  EXPECT_EQ(recordOf({0, 0, 0, 0, 3, 0, 0, 0, 0, 2}), 0);
  EXPECT_EQ(recordOf({0, 0, 0, 0, 0, 0, 0, 0, 0, 9}), 0);
  EXPECT_EQ(recordOf({0, 0, 0, -1, 0, 0, 0, 0, 1, 0}), 0);

  // Every record from its own counts, and with the colours exchanged.
  for (int n = 1; n < TbRecordCount; ++n) {
    const TbRecord& r = tbRecord(n);
    int32_t c[10], swapped[10];
    for (int i = 0; i < 10; ++i) {
      c[i] = r.counts[i];
      swapped[i] = r.counts[(i + 5) % 10];
    }
    const bool sameHalves = std::memcmp(r.counts, r.counts + 5, 5) == 0;
    EXPECT_EQ(tbRecordOf(c), n) << r.name;
    EXPECT_EQ(tbRecordOf(swapped), sameHalves ? n : -n) << r.name;
  }
}

}  // namespace
