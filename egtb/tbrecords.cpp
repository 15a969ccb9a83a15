// The list of tablebase materials and the lookup from piece counts to a
// record: a tree of ten levels, one per count, so a probe finds its record
// in ten array reads.
#include "egtb/tbrecords.h"

#include <cstring>

namespace {

// Record order of the table files; 0 is the empty placeholder.
constexpr const char* Names[TbRecordCount] = {
    "kk",     "kpk",    "knk",    "kbk",    "krk",    "kqk",    "kpkp",   "knkp",   "knkn",
    "kbkp",   "kbkn",   "kbkb",   "krkp",   "krkn",   "krkb",   "krkr",   "kqkp",   "kqkn",
    "kqkb",   "kqkr",   "kqkq",   "kppk",   "knpk",   "knnk",   "kbpk",   "kbnk",   "kbbk",
    "krpk",   "krnk",   "krbk",   "krrk",   "kqpk",   "kqnk",   "kqbk",   "kqrk",   "kqqk",
    "kppkp",  "kppkn",  "kppkb",  "kppkr",  "kppkq",  "knpkp",  "knpkn",  "knpkb",  "knpkr",
    "knpkq",  "knnkp",  "knnkn",  "knnkb",  "knnkr",  "knnkq",  "kbpkp",  "kbpkn",  "kbpkb",
    "kbpkr",  "kbpkq",  "kbnkp",  "kbnkn",  "kbnkb",  "kbnkr",  "kbnkq",  "kbbkp",  "kbbkn",
    "kbbkb",  "kbbkr",  "kbbkq",  "krpkp",  "krpkn",  "krpkb",  "krpkr",  "krpkq",  "krnkp",
    "krnkn",  "krnkb",  "krnkr",  "krnkq",  "krbkp",  "krbkn",  "krbkb",  "krbkr",  "krbkq",
    "krrkp",  "krrkn",  "krrkb",  "krrkr",  "krrkq",  "kqpkp",  "kqpkn",  "kqpkb",  "kqpkr",
    "kqpkq",  "kqnkp",  "kqnkn",  "kqnkb",  "kqnkr",  "kqnkq",  "kqbkp",  "kqbkn",  "kqbkb",
    "kqbkr",  "kqbkq",  "kqrkp",  "kqrkn",  "kqrkb",  "kqrkr",  "kqrkq",  "kqqkp",  "kqqkn",
    "kqqkb",  "kqqkr",  "kqqkq",  "kpppk",  "knppk",  "knnpk",  "knnnk",  "kbppk",  "kbnpk",
    "kbnnk",  "kbbpk",  "kbbnk",  "kbbbk",  "krppk",  "krnpk",  "krnnk",  "krbpk",  "krbnk",
    "krbbk",  "krrpk",  "krrnk",  "krrbk",  "krrrk",  "kqppk",  "kqnpk",  "kqnnk",  "kqbpk",
    "kqbnk",  "kqbbk",  "kqrpk",  "kqrnk",  "kqrbk",  "kqrrk",  "kqqpk",  "kqqnk",  "kqqbk",
    "kqqrk",  "kqqqk",  "knnknn", "kbnknn", "kbbknn", "kbbkbn", "kbbkbb", "krnknn", "krnkbb",
    "krbknn", "krbkbb", "krrknn", "krrkbn", "krrkbb", "krrkrn", "krrkrb", "krrkrr", "kqnknn",
    "kqnkbb", "kqnkrr", "kqbknn", "kqbkbb", "kqbkrr", "kqrknn", "kqrkbb", "kqrkrr", "kqqknn",
    "kqqkbn", "kqqkbb", "kqqkrn", "kqqkrb", "kqqkrr", "kqqkqn", "kqqkqb", "kqqkqr", "kqqkqq",
    "kbnkbn", "krnkrn", "krbkrb", "kqnkqn", "kqbkqb", "kqrkqr", "krnkbn", "krbkbn", "krbkrn",
    "kqnkbn", "kqnkrn", "kqnkrb", "kqbkbn", "kqbkrn", "kqbkrb", "kqbkqn", "kqrkbn", "kqrkrn",
    "kqrkrb", "kqrkqn", "kqrkqb", "kppkpp", "knpkpp", "knpknp", "knnkpp", "knnknp", "kbpkpp",
    "kbpknp", "kbpknn", "kbpkbp", "kbnkpp", "kbnknp", "kbnkbp", "kbbkpp", "kbbknp", "kbbkbp",
    "krpkpp", "krpknp", "krpknn", "krpkbp", "krpkbn", "krpkbb", "krpkrp", "krnkpp", "krnknp",
    "krnkbp", "krnkrp", "krbkpp", "krbknp", "krbkbp", "krbkrp", "krrkpp", "krrknp", "krrkbp",
    "krrkrp", "kqpkpp", "kqpknp", "kqpknn", "kqpkbp", "kqpkbn", "kqpkbb", "kqpkrp", "kqpkrn",
    "kqpkrb", "kqpkrr", "kqpkqp", "kqnkpp", "kqnknp", "kqnkbp", "kqnkrp", "kqnkqp", "kqbkpp",
    "kqbknp", "kqbkbp", "kqbkrp", "kqbkqp", "kqrkpp", "kqrknp", "kqrkbp", "kqrkrp", "kqrkqp",
    "kqqkpp", "kqqknp", "kqqkbp", "kqqkrp", "kqqkqp", "knnnkn", "kbnnkn", "kbbnkn", "kbbbkn",
    "krnnkn", "krbbkn", "krrnkn", "krrbkn", "krrrkn", "kqnnkn", "kqbbkn", "kqrrkn", "kqqnkn",
    "kqqbkn", "kqqrkn", "kqqqkn", "knnnkb", "kbnnkb", "kbbnkb", "kbbbkb", "krnnkb", "krbbkb",
    "krrnkb", "krrbkb", "krrrkb", "kqnnkb", "kqbbkb", "kqrrkb", "kqqnkb", "kqqbkb", "kqqrkb",
    "kqqqkb", "knnnkr", "kbnnkr", "kbbnkr", "kbbbkr", "krnnkr", "krbbkr", "krrnkr", "krrbkr",
    "krrrkr", "kqnnkr", "kqbbkr", "kqrrkr", "kqqnkr", "kqqbkr", "kqqrkr", "kqqqkr", "knnnkq",
    "kbnnkq", "kbbnkq", "kbbbkq", "krnnkq", "krbbkq", "krrnkq", "krrbkq", "krrrkq", "kqnnkq",
    "kqbbkq", "kqrrkq", "kqqnkq", "kqqbkq", "kqqrkq", "kqqqkq", "krbnkn", "kqbnkn", "kqrnkn",
    "kqrbkn", "krbnkb", "kqbnkb", "kqrnkb", "kqrbkb", "krbnkr", "kqbnkr", "kqrnkr", "kqrbkr",
    "krbnkq", "kqbnkq", "kqrnkq", "kqrbkq", "kpppkp", "knppkp", "knnpkp", "knnnkp", "kbppkp",
    "kbnpkp", "kbnnkp", "kbbpkp", "kbbnkp", "kbbbkp", "krppkp", "krnpkp", "krnnkp", "krbpkp",
    "krbnkp", "krbbkp", "krrpkp", "krrnkp", "krrbkp", "krrrkp", "kqppkp", "kqnpkp", "kqnnkp",
    "kqbpkp", "kqbnkp", "kqbbkp", "kqrpkp", "kqrnkp", "kqrbkp", "kqrrkp", "kqqpkp", "kqqnkp",
    "kqqbkp", "kqqrkp", "kqqqkp", "kpppkn", "knppkn", "knnpkn", "kbppkn", "kbnpkn", "kbbpkn",
    "krppkn", "krnpkn", "krbpkn", "krrpkn", "kqppkn", "kqnpkn", "kqbpkn", "kqrpkn", "kqqpkn",
    "kpppkb", "knppkb", "knnpkb", "kbppkb", "kbnpkb", "kbbpkb", "krppkb", "krnpkb", "krbpkb",
    "krrpkb", "kqppkb", "kqnpkb", "kqbpkb", "kqrpkb", "kqqpkb", "kpppkr", "knppkr", "knnpkr",
    "kbppkr", "kbnpkr", "kbbpkr", "krppkr", "krnpkr", "krbpkr", "krrpkr", "kqppkr", "kqnpkr",
    "kqbpkr", "kqrpkr", "kqqpkr", "kpppkq", "knppkq", "knnpkq", "kbppkq", "kbnpkq", "kbbpkq",
    "krppkq", "krnpkq", "krbpkq", "krrpkq", "kqppkq", "kqnpkq", "kqbpkq", "kqrpkq", "kqqpkq",
};

// Letters in the order of the count arrays (p n b r q).
constexpr char CountLetters[] = "pnbrq";

// Lookup tree, one node per level visited: element 0 holds the largest
// count present at that level, element 1 + c the next node's offset (or,
// at the last level, the signed record number). Offset 0 is the root, so 0
// also reads as "nothing below".
constexpr int TreeCapacity = 1 << 13;  // about 4000 used

struct RecordStore {
  TbRecord records[TbRecordCount];
  int32_t tree[TreeCapacity];
  int32_t treeUsed;
  bool ready;
};

RecordStore store;

// Material of one side of a name, as the five counts p n b r q.
void countHalf(const char* letters, int length, uint8_t* counts) {
  for (int i = 0; i < length; ++i)
    if (const char* at = std::strchr(CountLetters, letters[i])) ++counts[at - CountLetters];
}

void describe(int number, TbRecord& r) {
  const char* name = Names[number];
  const int length = int(std::strlen(name));
  std::memcpy(r.name, name, size_t(length) + 1);
  r.pieceCount = uint8_t(length);
  const int second = int(std::strchr(name + 1, 'k') - name);
  countHalf(name + 1, second - 1, r.counts);
  countHalf(name + second + 1, length - second - 1, r.counts + 5);
  const bool sameHalves = std::memcmp(r.counts, r.counts + 5, 5) == 0;
  // kpkp keeps a table for each side to move.
  if (number != 0 && sameHalves && std::strcmp(name, "kpkp") != 0) r.flags |= TbSymmetric;
  if (std::strcmp(name, "krnknn") == 0 || std::strcmp(name, "kqrpkq") == 0) r.flags |= TbTwoByte;
}

struct TreeEntry {
  uint8_t counts[10];  // white p n b r q, black p n b r q
  int32_t record;      // signed as tbRecordOf returns it
};

int32_t allocateNode(int32_t largest) {
  const int32_t at = store.treeUsed;
  store.treeUsed += largest + 2;
  store.tree[at] = largest;
  for (int32_t i = 1; i < largest + 2; ++i) store.tree[at + i] = 0;
  return at;
}

// Builds the node of `level` for the entries `from`..`to` (all equal on
// the levels above) and returns its offset.
int32_t buildNode(TreeEntry* entries, int from, int to, int level) {
  int32_t largest = 0;
  for (int i = from; i < to; ++i)
    if (entries[i].counts[level] > largest) largest = entries[i].counts[level];
  const int32_t node = allocateNode(largest);
  for (int32_t c = 0; c <= largest; ++c) {
    // Gather the entries with count c at this level in front.
    int end = from;
    for (int i = from; i < to; ++i)
      if (entries[i].counts[level] == c) {
        const TreeEntry t = entries[i];
        entries[i] = entries[end];
        entries[end++] = t;
      }
    if (end == from) continue;
    store.tree[node + 1 + c] =
        level == 9 ? entries[from].record : buildNode(entries, from, end, level + 1);
    from = end;
  }
  return node;
}

void buildTree() {
  static TreeEntry entries[2 * TbRecordCount];
  int n = 0;
  for (int number = 1; number < TbRecordCount; ++number) {
    const TbRecord& r = store.records[number];
    TreeEntry& whiteFirst = entries[n++];
    std::memcpy(whiteFirst.counts, r.counts, 10);
    whiteFirst.record = number;
    if (std::memcmp(r.counts, r.counts + 5, 5) == 0) continue;  // kpkp too
    TreeEntry& blackFirst = entries[n++];
    std::memcpy(blackFirst.counts, r.counts + 5, 5);
    std::memcpy(blackFirst.counts + 5, r.counts, 5);
    blackFirst.record = -number;
  }
  store.treeUsed = 0;
  buildNode(entries, 0, n, 0);
}

}  // namespace

void initTbRecords() {
  if (store.ready) return;
  for (int number = 0; number < TbRecordCount; ++number) describe(number, store.records[number]);
  buildTree();
  store.ready = true;
}

const TbRecord& tbRecord(int number) { return store.records[number]; }

void setTbRecordSizes(int number, uint64_t firstToMove, uint64_t secondToMove) {
  TbRecord& r = store.records[number];
  r.size[0] = firstToMove;
  r.size[1] = secondToMove;
  const uint64_t width = r.flags & TbTwoByte ? 2 : 1;
  const uint64_t fileLimit = uint64_t(1) << 31;
  r.flags &= uint8_t(~TbSplit);
  if (firstToMove * width > fileLimit || secondToMove * width > fileLimit) r.flags |= TbSplit;
}

int tbRecordOf(const int32_t* counts) {
  int32_t node = 0;
  for (int level = 0; level < 10; ++level) {
    const int32_t c = counts[level];
    if (c < 0 || c > store.tree[node]) return 0;
    const int32_t next = store.tree[node + 1 + c];
    if (level == 9 || next == 0) return next;
    node = next;
  }
  return 0;
}

int tbRecordByName(const char* name) {
  for (int number = 1; number < TbRecordCount; ++number)
    if (std::strcmp(Names[number], name) == 0) return number;
  return 0;
}
