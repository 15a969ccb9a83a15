// The transposition table: sizing, allocation failures, store and probe
// with every replacement rule, score adjustments, ageing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "hash/hashtable.h"

namespace {

// ------------------------------------------------------------ fixtures

std::vector<uint32_t> requestsKB;  // every allocation asked for, in KB
size_t allowBytes;                 // larger requests fail
size_t allocationsLeft;            // once 0, every request fails

void* recordingAllocate(size_t bytes) {
  requestsKB.push_back(uint32_t((bytes - 64) / 1024));  // 64: the alignment slack
  if (bytes > allowBytes || allocationsLeft == 0) return nullptr;
  --allocationsLeft;
  return std::calloc(1, bytes);
}

class HashTableTest : public testing::Test {
 protected:
  void SetUp() override {
    hashAllocate = recordingAllocate;
    allowBytes = size_t(64) << 20;
    allocationsLeft = SIZE_MAX;
    hashTables = HashTables{};
    ASSERT_TRUE(initHashTables());
    requestsKB.clear();
    newSearch();
  }
  void TearDown() override {
    freeHashTables();
    hashTables = HashTables{};
  }
};

// Two positions of one side sharing a slot: same key 0, other lock.
PlyState node(uint32_t lock, int side = 0, int ply = 3) {
  PlyState ps{};
  ps.key[0] = 1000003;
  ps.key[1] = lock;
  ps.side = uint8_t(side);
  ps.plyIndex = uint8_t(ply);
  return ps;
}

constexpr uint32_t LockA = 0xA0A0A0A1, LockB = 0xB0B0B0B1, LockC = 0xC0C0C0C1;

// Stores a result with an exact score inside a wide window.
void storeExact(uint32_t lock, int32_t depth, Move move, int32_t score = 10) {
  PlyState ps = node(lock);
  ps.bestMove = move;
  ps.score = score;
  TableEntry unused;
  probe(ps, unused);
  store(ps, depth, -1000, 1000, NodeHints{});
}

TableBucket& bucket() { return hashTables.buckets[0][1000003 % hashTables.entries]; }

// An entry as learning plants it: age 1.
void plantProtected(uint32_t lock, int32_t depth, Move move) {
  TableEntry& e = bucket().primary;
  e.word[1] = move;
  e.word[2] = 0;
  e.word[3] = 10u | uint32_t(uint8_t(depth)) << 16 | AgeProtected << 24;
  e.word[0] = lock ^ e.word[1] ^ e.word[2] ^ e.word[3];
}

// ------------------------------------------------------------ sizing

TEST(HashSizing, SplitIntoTableAndCacheShares) {
  struct Case {
    uint32_t totalKB, tableKB, cacheKB;
  };
  const Case cases[] = {
      {4096, 3277, 819},             // 3276.8 rounds up
      {5120, 4096, 1024},
      {65536, 52429, 13107},
      {4194304, 3355444, 838860},
      {4, 4, 1},                     // the floors
  };
  for (const Case& c : cases) {
    HashSizes s = splitHash(c.totalKB);
    EXPECT_EQ(s.tableKB, c.tableKB) << c.totalKB;
    EXPECT_EQ(s.cacheKB, c.cacheKB) << c.totalKB;
  }
}

TEST_F(HashTableTest, DefaultSizeGivesTheEntryCounts) {
  EXPECT_EQ(hashTables.tableKB, 3277u);
  EXPECT_EQ(hashTables.entries, 52432u);
  EXPECT_EQ(hashTables.cacheKB, 819u);
  EXPECT_EQ(hashTables.cacheEntries, 52416u);
  // The evaluation works in the cache share.
  EXPECT_EQ(evalCacheSize(White), 52416u);
  EXPECT_EQ(evalCacheSize(Black), 52416u);
  freeHashTables();
  EXPECT_EQ(evalCacheSize(White), 0u);
  // Buckets start on a cache line.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(hashTables.buckets[0]) % 64, 0u);
}

TEST_F(HashTableTest, HashValuesAskForTheseSharesAndFallBack) {
  struct Case {
    int32_t fromMB;  // set first, with enough memory
    int32_t megabytes;
    std::vector<uint32_t> requests;  // KB, in order
    uint32_t tableKB, cacheKB;
    bool tableFallback, cacheFallback;
  };
  const Case cases[] = {
      {4, 1, {}, 3277, 819, false, false},
      {4, 0, {}, 3277, 819, false, false},
      {4, -64, {}, 3277, 819, false, false},
      {4, 4, {}, 3277, 819, false, false},      // no share changes
      {4, 2, {}, 3277, 819, false, false},
      {16, 2, {3277, 819}, 3277, 819, false, false},
      {4, 5, {4096, 1024}, 4096, 1024, false, false},
      {4, 64, {52429, 13107}, 52429, 13107, false, false},
      // Above the allowed 64 MB: each share retries at its fallback size.
      {4, 100000, {3355444, 3072, 838860, 1024}, 3072, 1024, true, true},
      {4, 4194304, {3355444, 3072, 838860, 1024}, 3072, 1024, true, true},
      {4, 2147483647, {3355444, 3072, 838860, 1024}, 3072, 1024, true, true},
  };
  for (const Case& c : cases) {
    setHashSize(c.fromMB);
    requestsKB.clear();
    HashResult r = setHashSize(c.megabytes);
    EXPECT_EQ(requestsKB, c.requests) << c.megabytes;
    EXPECT_EQ(hashTables.tableKB, c.tableKB) << c.megabytes;
    EXPECT_EQ(hashTables.cacheKB, c.cacheKB) << c.megabytes;
    EXPECT_EQ(r.tableFallback, c.tableFallback) << c.megabytes;
    EXPECT_EQ(r.cacheFallback, c.cacheFallback) << c.megabytes;
    EXPECT_EQ(r.ignored, c.megabytes <= 1) << c.megabytes;
    EXPECT_FALSE(r.tableMissing || r.cacheMissing);
  }
}

TEST_F(HashTableTest, WithoutAnyMemoryTheEngineRunsWithoutATable) {
  storeExact(LockA, 5, 77);
  allowBytes = 0;
  HashResult r = setHashSize(64);
  EXPECT_TRUE(r.tableMissing);
  EXPECT_TRUE(r.cacheMissing);
  EXPECT_FALSE(tableExists());
  EXPECT_EQ(hashTables.cacheEntries, 0u);
  // Every operation is a harmless miss.
  PlyState ps = node(LockA);
  TableEntry hit;
  EXPECT_FALSE(probe(ps, hit));
  store(ps, 5, -1000, 1000, NodeHints{});
  EXPECT_EQ(probePrimaryMove(ps), MoveNone);
  EXPECT_EQ(hashfull(), 0);
  clearHashTables();
  newSearch();
  // The same size is tried again once memory is back.
  allowBytes = size_t(64) << 20;
  r = setHashSize(64);
  EXPECT_FALSE(r.tableMissing || r.cacheMissing);
  EXPECT_EQ(hashTables.tableKB, 52429u);
  EXPECT_FALSE(probe(ps, hit));  // fresh memory
}

TEST_F(HashTableTest, StartUpFailsWhenEitherShareIsMissing) {
  freeHashTables();
  allowBytes = 0;
  EXPECT_FALSE(initHashTables());
  EXPECT_EQ(hashTables.tableBlock, nullptr);
  EXPECT_EQ(hashTables.cacheBlock, nullptr);
  // Table obtained, cache not: the table is given back too.
  allowBytes = SIZE_MAX;
  allocationsLeft = 1;
  EXPECT_FALSE(initHashTables());
  EXPECT_EQ(hashTables.tableBlock, nullptr);
}

// ------------------------------------------------------------ entries

TEST_F(HashTableTest, RoundTripKeepsEveryField) {
  PlyState ps = node(LockA, 1, 4);
  ps.bestMove = 0x0ABCDEF;
  ps.score = -123;
  TableEntry hit;
  EXPECT_FALSE(probe(ps, hit));
  store(ps, -2, -500, 500, NodeHints{0x3FFFFFFF, true, true});
  ASSERT_TRUE(probe(ps, hit));
  EXPECT_EQ(entryMove(hit), 0x0ABCDEFu);
  EXPECT_EQ(entrySecondMove(hit), 0x3FFFFFFFu);
  EXPECT_TRUE(entrySingular(hit));
  EXPECT_EQ(hit.word[2] >> 31, 0u);
  EXPECT_EQ(entryScore(hit), -123);
  EXPECT_EQ(entryDepth(hit), -2);
  EXPECT_EQ(entryFlags(hit), EntryThreat | AgeFirst);
  EXPECT_TRUE(isExact(hit));
  // The documented word 3 and check word.
  EXPECT_EQ(hit.word[3], (uint32_t(uint16_t(-123)) | 0xFEu << 16 | (0x20u | 2u) << 24));
  EXPECT_EQ(hit.word[0], LockA ^ hit.word[1] ^ hit.word[2] ^ hit.word[3]);
  // The other side's pair and another lock see nothing.
  EXPECT_FALSE(probe(node(LockA, 0, 4), hit));
  EXPECT_FALSE(probe(node(LockB, 1, 4), hit));
}

TEST_F(HashTableTest, AnEmptySlotMatchesNoPositionNotEvenLockZero) {
  TableEntry hit;
  EXPECT_FALSE(probe(node(0), hit));
  EXPECT_EQ(probePrimaryMove(node(0)), MoveNone);
}

TEST_F(HashTableTest, DeeperCurrentPrimaryKeepsItsSlot) {
  storeExact(LockA, 8, 1);
  storeExact(LockB, 5, 2);
  EXPECT_TRUE(entryMatches(bucket().primary, LockA));
  EXPECT_TRUE(entryMatches(bucket().secondary, LockB));
  TableEntry hit;
  ASSERT_TRUE(probe(node(LockB), hit));
  EXPECT_EQ(entryMove(hit), 2u);
  // The primary only is followed for printed lines.
  EXPECT_EQ(probePrimaryMove(node(LockA)), 1u);
  EXPECT_EQ(probePrimaryMove(node(LockB)), MoveNone);
}

TEST_F(HashTableTest, ShallowerOrStalePrimaryMovesToTheSecondary) {
  struct Case {
    int32_t oldDepth;
    bool oldSearch;  // the old entry is from an earlier search
  };
  for (const Case& c : {Case{3, false}, Case{3, true}, Case{20, true}, Case{5, false}}) {
    clearHashTables();
    storeExact(LockA, c.oldDepth, 1);
    if (c.oldSearch) newSearch();
    storeExact(LockB, 5, 2);
    EXPECT_TRUE(entryMatches(bucket().primary, LockB)) << c.oldDepth;
    EXPECT_TRUE(entryMatches(bucket().secondary, LockA)) << c.oldDepth;
    TableEntry hit;
    ASSERT_TRUE(probe(node(LockA), hit));
    EXPECT_EQ(entryMove(hit), 1u);
  }
}

TEST_F(HashTableTest, SamePositionIsRewrittenWithoutCopyingItself) {
  storeExact(LockA, 3, 1);
  storeExact(LockB, 5, 2);  // A goes to the secondary
  storeExact(LockB, 6, 3);  // B over B: A stays where it was
  EXPECT_TRUE(entryMatches(bucket().secondary, LockA));
  EXPECT_EQ(entryMove(bucket().primary), 3u);
  EXPECT_EQ(entryDepth(bucket().primary), 6);
}

TEST_F(HashTableTest, ProtectedEntryIsNeverDisplacedByAnotherPosition) {
  plantProtected(LockA, 100, 9);
  for (int i = 0; i < 3; ++i) {
    newSearch();
    storeExact(LockB, 1 + i, 2);
    storeExact(LockC, 120, 3);
  }
  EXPECT_TRUE(entryMatches(bucket().primary, LockA));
  EXPECT_EQ(entryMove(bucket().primary), 9u);
  EXPECT_TRUE(entryMatches(bucket().secondary, LockC));
}

TEST_F(HashTableTest, ProtectedEntryIsReplacedInPlaceOnlyFromItsDepth) {
  plantProtected(LockA, 10, 9);
  storeExact(LockA, 9, 2);  // shallower: nothing stored anywhere
  EXPECT_EQ(entryMove(bucket().primary), 9u);
  EXPECT_EQ(entryAge(bucket().secondary), 0u);
  storeExact(LockA, 10, 3);  // as deep: rewritten, still protected
  EXPECT_EQ(entryMove(bucket().primary), 3u);
  EXPECT_EQ(entryAge(bucket().primary), AgeProtected);
  EXPECT_EQ(entryAge(bucket().secondary), 0u);
}

// A store without a move, as a null-move cut makes, keeps the move the
// same position has in either slot, but never takes another position's.
TEST_F(HashTableTest, AStoreWithoutAMoveKeepsThePositionsMove) {
  struct Store {
    uint32_t lock;
    int32_t depth;
    Move move;
    bool newSearchFirst;
  };
  struct Case {
    const char* what;
    std::vector<Store> stores;
    uint32_t lock;  // looked up afterwards
    Move move;
  };
  const Case cases[] = {
      {"same slot", {{LockA, 3, 7, false}, {LockA, 5, 0, false}}, LockA, 7},
      {"into the secondary beside a deeper entry",
       {{LockA, 3, 7, false}, {LockB, 5, 2, false}, {LockA, 2, 0, false}}, LockA, 7},
      {"back into the primary from the secondary",
       {{LockA, 3, 7, false}, {LockB, 5, 2, false}, {LockA, 4, 0, true}}, LockA, 7},
      {"from an earlier search", {{LockA, 3, 7, false}, {LockA, 2, 0, true}}, LockA, 7},
      {"a new move replaces it", {{LockA, 3, 7, false}, {LockA, 5, 9, false}}, LockA, 9},
      {"another position's move stays its own",
       {{LockA, 3, 7, false}, {LockB, 5, 0, false}}, LockB, MoveNone},
  };
  for (const Case& c : cases) {
    clearHashTables();
    for (const Store& st : c.stores) {
      if (st.newSearchFirst) newSearch();
      storeExact(st.lock, st.depth, st.move);
    }
    TableEntry hit;
    ASSERT_TRUE(probe(node(c.lock), hit)) << c.what;
    EXPECT_EQ(entryMove(hit), c.move) << c.what;
    EXPECT_EQ(entryDepth(hit), c.stores.back().depth) << c.what;
  }
}

// A quiescence result in the shared slot.
void storeQuiet(uint32_t lock, int32_t depth, Move move) {
  PlyState ps = node(lock);
  ps.bestMove = move;
  ps.score = 10;
  storeQuiescence(ps, depth, -1000, 1000);
}

// The primary slot's earlier result makes way to the secondary slot only
// when it is a main-search result of another position from an older search.
TEST_F(HashTableTest, QuiescenceStoreMovesAnOlderDeepEntryToTheSecondary) {
  struct Case {
    int32_t oldDepth;
    bool oldSearch;     // A was written by an earlier search
    uint32_t newLock;   // the quiescence store's position
    uint32_t primary;   // what each slot holds afterwards, 0 = empty
    uint32_t secondary;
  };
  const Case cases[] = {
      {6, true, LockB, LockB, LockA},  // the deep entry survives in the secondary
      {1, true, LockB, LockB, LockA},
      {6, false, LockB, LockA, 0},     // this search's deep entry keeps the primary
      {0, true, LockB, LockB, 0},      // a quiescence entry is just replaced
      {-2, false, LockB, LockB, 0},
      {6, true, LockA, LockA, 0},      // the same position never copies itself
  };
  for (const Case& c : cases) {
    clearHashTables();
    if (c.oldDepth > 0) storeExact(LockA, c.oldDepth, 1);
    else storeQuiet(LockA, c.oldDepth, 1);
    if (c.oldSearch) newSearch();
    storeQuiet(c.newLock, 0, 2);
    const TableBucket& b = bucket();
    EXPECT_TRUE(entryMatches(b.primary, c.primary)) << c.oldDepth;
    if (c.secondary) {
      EXPECT_TRUE(entryMatches(b.secondary, c.secondary)) << c.oldDepth;
    } else {
      EXPECT_EQ(entryAge(b.secondary), 0u) << c.oldDepth;
    }
  }
  // The moved entry is found again with its move and depth.
  clearHashTables();
  storeExact(LockA, 6, 1);
  newSearch();
  storeQuiet(LockB, 0, 2);
  TableEntry hit;
  ASSERT_TRUE(probe(node(LockA), hit));
  EXPECT_EQ(entryMove(hit), 1u);
  EXPECT_EQ(entryDepth(hit), 6);
}

TEST_F(HashTableTest, FillCountsNewlyTakenPrimarySlots) {
  storeExact(LockA, 4, 1);           // empty slot: counted
  storeExact(LockA, 5, 1);           // same search, same slot: not again
  storeExact(LockB, 2, 2);           // deeper current primary: secondary, not counted
  EXPECT_EQ(hashTables.fill, 1u);
  newSearch();
  EXPECT_EQ(hashTables.fill, 0u);
  storeExact(LockA, 0, 1);           // stale: counted
  storeExact(LockC, 0, 1);           // current but depth 0: counted
  storeExact(LockA, 0, 1);           // and again
  EXPECT_EQ(hashTables.fill, 3u);
}

TEST_F(HashTableTest, HashfullIsPerMilleOfBothPrimaryTables) {
  const uint32_t n = hashTables.entries;  // 52432
  struct Case {
    uint32_t fill;
    int32_t permill;
  };
  for (Case c : {Case{0, 0}, Case{104, 0}, Case{105, 1}, Case{n, 500}, Case{2 * n - 1, 999},
                 Case{2 * n, 1000}, Case{5 * n, 1000}}) {
    hashTables.fill = c.fill;
    EXPECT_EQ(hashfull(), c.permill) << c.fill;
  }
}

// ------------------------------------------------------------ scores

TEST_F(HashTableTest, ScoresAndBoundsAsStored) {
  struct Case {
    int32_t score, alpha, beta;
    int ply;
    int32_t stored;
    uint32_t bound;
  };
  const Case cases[] = {
      {35, 0, 100, 5, 35, 0},
      {29990, 0, 30001, 5, 29994, 0},      // mate scores move by ply - 1
      {-29990, -30001, 0, 5, -29994, 0},
      {29001, 0, 30001, 1, 29001, 0},      // at ply 1 unchanged
      {29000, 0, 30001, 7, 29000, 0},      // not yet a mate
      {29950, 0, 100, 5, 29700, EntryLowerBound},
      {29700, 0, 100, 5, 29700, EntryLowerBound},
      {150, 0, 100, 5, 150, EntryLowerBound},
      {100, 0, 100, 5, 100, EntryLowerBound},  // s = beta fails high
      {0, 0, 100, 5, 0, EntryUpperBound},      // s = alpha fails low
      {-29950, 0, 100, 5, -29700, EntryUpperBound},
      {-29990, 0, 100, 5, -29700, EntryUpperBound},
  };
  for (const Case& c : cases) {
    clearHashTables();
    PlyState ps = node(LockA, 0, c.ply);
    ps.score = c.score;
    ps.bestMove = 5;
    TableEntry hit;
    probe(ps, hit);
    store(ps, 4, c.alpha, c.beta, NodeHints{});
    ASSERT_TRUE(probe(ps, hit)) << c.score;
    EXPECT_EQ(entryScore(hit), c.stored) << c.score;
    EXPECT_EQ(entryFlags(hit) & (EntryLowerBound | EntryUpperBound), c.bound) << c.score;
  }
}

TEST_F(HashTableTest, MateFoundAtPlyFiveReadsBackAtPlyThree) {
  PlyState ps = node(LockA, 0, 5);
  ps.score = 29990;
  store(ps, 4, 0, 30001, NodeHints{});
  TableEntry hit;
  ASSERT_TRUE(probe(node(LockA, 0, 3), hit));
  EXPECT_EQ(entryScore(hit), 29994);
  EXPECT_EQ(scoreFromTable(hit, 3), 29992);
  EXPECT_EQ(scoreFromTable(hit, 5), 29990);
  // Bounds are read as stored.
  ps.score = 29950;
  store(ps, 4, 0, 100, NodeHints{});
  ASSERT_TRUE(probe(ps, hit));
  EXPECT_EQ(scoreFromTable(hit, 3), 29700);
}

// A bound of this search from the other side with the same score pins it.
TEST_F(HashTableTest, OpposedBoundsWithTheSameScorePinAnExactScore) {
  struct Case {
    int32_t firstAlpha, firstBeta;  // the first store makes the bound
    int32_t hitDepth;
    bool sameSearch;
    int32_t alpha, beta;  // the second node's window
    uint32_t bound;       // of the second store
  };
  const Case cases[] = {
      {50, 100, 5, true, -100, 40, 0},                // upper bound 40, now s >= beta
      {-100, 20, 5, true, 40, 100, 0},                // lower bound 40, now s <= alpha
      {50, 100, 4, true, -100, 40, EntryLowerBound},  // the hit is shallower
      {50, 100, 5, false, -100, 40, EntryLowerBound}, // the hit is from an older search
      {-100, 20, 5, true, -100, 40, EntryLowerBound}, // lower bound, fail high: no pin
  };
  for (const Case& c : cases) {
    clearHashTables();
    PlyState ps = node(LockA);
    ps.score = 40;
    store(ps, c.hitDepth, c.firstAlpha, c.firstBeta, NodeHints{});
    if (!c.sameSearch) newSearch();
    TableEntry hit;
    ASSERT_TRUE(probe(ps, hit));
    store(ps, 5, c.alpha, c.beta, NodeHints{});
    ASSERT_TRUE(probe(ps, hit));
    EXPECT_EQ(entryFlags(hit) & (EntryLowerBound | EntryUpperBound), c.bound)
        << c.hitDepth << " " << c.alpha << " " << c.beta;
  }
}

// ------------------------------------------------------------ ageing

TEST_F(HashTableTest, AgeRunsTwoToThirtyOneAndWraps) {
  hashTables.age = 0;
  std::vector<uint32_t> ages;
  for (int i = 0; i < 32; ++i) {
    newSearch();
    ages.push_back(hashTables.age);
  }
  for (int i = 0; i < 30; ++i) EXPECT_EQ(ages[i], uint32_t(2 + i));
  EXPECT_EQ(ages[30], 2u);
  EXPECT_EQ(ages[31], 3u);
}

TEST_F(HashTableTest, OnlyEntriesWrittenUnderTheseSettingsMayCut) {
  writeSignatureSlots(111);
  storeExact(LockA, 4, 1);  // age 2 under 111
  newSearch();
  writeSignatureSlots(222);  // age 3 under 222
  TableEntry hit;
  ASSERT_TRUE(probe(node(LockA), hit));
  EXPECT_FALSE(stampAllowsCut(hit));
  storeExact(LockA, 4, 1);
  ASSERT_TRUE(probe(node(LockA), hit));
  EXPECT_TRUE(stampAllowsCut(hit));
  plantProtected(LockB, 10, 2);  // learning entries follow the current settings
  EXPECT_TRUE(stampAllowsCut(bucket().primary));
}

TEST_F(HashTableTest, ClearEmptiesBothSlotsOfEverySide) {
  storeExact(LockA, 3, 1);
  storeExact(LockB, 5, 2);
  PlyState black = node(LockC, 1);
  store(black, 2, -10, 10, NodeHints{});
  clearHashTables();
  TableEntry hit;
  for (const PlyState& ps : {node(LockA), node(LockB), black}) EXPECT_FALSE(probe(ps, hit));
}

}  // namespace
