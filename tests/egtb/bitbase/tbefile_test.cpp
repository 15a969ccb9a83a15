// The bitbase file bytes: the exact layout of a small entry, the round
// trip, the file checks and files that must be refused whole.
#include "egtb/bitbase/tbefile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bb_fixture.h"

namespace {

// Views the string's bytes as the unsigned bytes the file functions take; the pointer is only
// valid while `s` lives.
const uint8_t* bytesOf(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Encodes `v` low byte first, so le32(0x01020304) gives the bytes 04 03 02 01, the order every
// word of this file format is compared in.
std::string le32(uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s.push_back(char(uint8_t(v >> (8 * i))));
  return s;
}

// Two entries, one of them with entries crossing word boundaries.
std::vector<TbeEntry> sample() {
  std::vector<TbeEntry> entries(2);
  entries[0].name = "kqkr.wtm1w";
  entries[0].segment = bitSegment(20, 7, 0, 2);
  // A permutation byte other than the helper's default, so the round trip has to carry a changed
  // permutation.
  entries[0].segment.permutation[3] = 200;
  entries[1].name = "kqkr.btm10w";
  entries[1].segment = constantSegment(3, 1);
  std::vector<uint32_t> odd;
  // Each value (j * 37) % 32 fits in 5 bits, and 21 of them take 105 bits, so packed values run
  // across 32-bit word boundaries.
  for (uint32_t j = 0; j < 21; ++j) odd.push_back((j * 37) % 32);
  packLevel(entries[1].segment.levels[2], 5, 3, odd);
  return entries;
}

TEST(BitbaseFile, OneEntryHasTheExpectedBytes) {
  TbeEntry e;
  e.name = "kk.a";
  e.segment.permutation[0] = 9;
  e.segment.permutation[31] = 4;
  e.segment.levels.resize(1);
  // Three 3-bit values packed low bits first give the single word 1 | 2 << 3 | 0 << 6 = 17, which
  // the expected bytes below spell out.
  packLevel(e.segment.levels[0], 3, 1, {1, 2, 0});  // 9 bits: one word
  const std::string got = tbeFileBytes({e});

  // The name's length byte 4 and four name bytes as the writer stores them, then a zero word; the
  // 32 permutation bytes, a zero byte and the level count 1 follow.
  std::string rest = std::string(1, 4) + "\x44\x44\x01\x4E" + le32(0);
  std::string perm(32, '\0');
  perm[0] = 9, perm[31] = 4;
  rest += perm + std::string(1, '\0') + le32(1);
  // The level: width 3 and count 3 lead; then come the packed word 17 and a word of 1.
  rest += le32(3) + le32(3) + le32(1 | 2 << 3) + le32(1);
  // The first 12 bytes are the header: the magic, the version 1 and a checksum over every byte
  // after it.
  ASSERT_EQ(got.size(), 12 + rest.size());
  EXPECT_EQ(got.substr(0, 8), le32(TbeMagic) + le32(1));
  EXPECT_EQ(got.substr(12), rest);
  EXPECT_EQ(got.substr(8, 4), le32(tbeChecksum(bytesOf(rest), rest.size())));
}

TEST(BitbaseFile, ChecksumReadsLittleEndianWordsAndPadsThePartialOne) {
  const uint8_t bytes[] = {1, 2, 3, 4, 0x10, 0x20};
  // Bytes 1,2,3,4 read as 0x04030201, and the two leftover bytes are padded with zeros to
  // 0x00002010; the two words are XORed. No bytes give 0.
  EXPECT_EQ(tbeChecksum(bytes, 6), 0x04030201u ^ 0x00002010u);
  EXPECT_EQ(tbeChecksum(bytes, 0), 0u);
}

TEST(BitbaseFile, EntriesComeBackAsWritten) {
  const std::vector<TbeEntry> in = sample();
  const std::string file = tbeFileBytes(in);
  // A size that is not a multiple of four makes the checksum pad its last word.
  ASSERT_NE(file.size() % 4, 0u);  // the checksum's partial word is used
  EXPECT_EQ(tbeCondition(bytesOf(file), file.size()), TbeSound);
  std::vector<TbeEntry> out;
  ASSERT_TRUE(parseTbeBytes(bytesOf(file), file.size(), out));
  ASSERT_EQ(out.size(), in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    EXPECT_EQ(out[i].name, in[i].name);
    EXPECT_EQ(std::string(out[i].segment.permutation, out[i].segment.permutation + 32),
              std::string(in[i].segment.permutation, in[i].segment.permutation + 32));
    ASSERT_EQ(out[i].segment.levels.size(), in[i].segment.levels.size());
    for (size_t l = 0; l < in[i].segment.levels.size(); ++l) {
      const BitbaseLevel &a = out[i].segment.levels[l], &b = in[i].segment.levels[l];
      EXPECT_EQ(a.width, b.width);
      EXPECT_EQ(a.count, b.count);
      EXPECT_EQ(a.threshold, b.threshold);
      EXPECT_EQ(a.words, b.words);
    }
  }
  EXPECT_TRUE(segmentIsSound(out[0].segment));
  // Only the key with bit 7 set gives 2; its 20-bit complement, where only bit 7 is clear, gives
  // 0.
  EXPECT_EQ(walkSegment(out[0].segment, 1u << 7), 2);
  EXPECT_EQ(walkSegment(out[0].segment, ~(1u << 7) & 0xFFFFF), 0);
}

TEST(BitbaseFile, ConditionOfDamagedFiles) {
  const std::string good = tbeFileBytes(sample());
  // Four copies of the good file, each changed in one place: a bit of its last byte, the version
  // word, a bit of the magic, and byte 40, which lies inside the body past the 12-byte header.
  std::string lastByte = good, version = good, magic = good, body = good;
  lastByte.back() ^= 0x40;
  version.replace(4, 4, le32(2));
  magic[0] ^= 1;
  body[40] ^= 1;
  const struct {
    const char* what;
    std::string bytes;
    TbeCondition want;
  } cases[] = {
      {"sound", good, TbeSound},
      {"last byte changed", lastByte, TbeBadChecksum},
      {"a byte inside changed", body, TbeBadChecksum},
      {"version 2", version, TbeUnreadable},
      {"magic", magic, TbeBadMagic},
      {"empty", "", TbeBadMagic},
      {"magic only", good.substr(0, 4), TbeUnreadable},
      {"header without entries", good.substr(0, 8) + le32(0), TbeSound},
  };
  // The header with a zero checksum and no entries is sound, because the checksum of no bytes is
  // 0. A bare magic is unreadable, and an empty file fails at the magic.
  for (const auto& c : cases)
    EXPECT_EQ(tbeCondition(bytesOf(c.bytes), c.bytes.size()), c.want) << c.what;
  std::vector<TbeEntry> out;
  // The reader refuses a wrong version or magic, yet still parses a file whose only fault is its
  // checksum.
  EXPECT_FALSE(parseTbeBytes(bytesOf(version), version.size(), out));
  EXPECT_FALSE(parseTbeBytes(bytesOf(magic), magic.size(), out));
  // The reader leaves the checksum to the file check.
  EXPECT_TRUE(parseTbeBytes(bytesOf(lastByte), lastByte.size(), out));
}

TEST(BitbaseFile, EveryCutThroughAnEntryIsRefused) {
  std::vector<TbeEntry> one = sample();
  one.resize(1);
  const std::string file = tbeFileBytes(one);
  std::vector<TbeEntry> out;
  // Each size from 13 bytes up to one byte short cuts into the single entry. `out` is given a
  // dummy entry first, so the check also proves a refused parse empties it.
  for (size_t size = 13; size < file.size(); ++size) {
    out.assign(1, TbeEntry{});
    EXPECT_FALSE(parseTbeBytes(bytesOf(file), size, out)) << size;
    EXPECT_TRUE(out.empty());
  }
  // Twelve bytes are exactly the header, which parses as a file with no entries.
  ASSERT_TRUE(parseTbeBytes(bytesOf(file), 12, out));
  EXPECT_TRUE(out.empty());
}

TEST(BitbaseFile, AbsurdCountsAreRefusedBeforeAnyAllocation) {
  std::vector<TbeEntry> one(1);
  one[0].name = "krk.wtm0w";
  one[0].segment = constantSegment(2, 0);
  const std::string file = tbeFileBytes(one);
  // The header's 12 bytes, the name's length byte, the 9-byte name "krk.wtm0w", a four-byte word,
  // 32 permutation bytes and one byte come before the level count.
  const size_t levelsAt = 12 + 1 + 9 + 4 + 32 + 1;  // the level count
  const size_t widthAt = levelsAt + 4, countAt = levelsAt + 8;
  const struct {
    const char* what;
    size_t at;
    uint32_t value;
  } cases[] = {
      {"33 levels", levelsAt, 33},
      {"levels beyond the bytes", levelsAt, 5},
      {"width 33", widthAt, 33},
      {"2^32 - 1 entries", countAt, 0xFFFFFFFF},
      {"words past the end", countAt, 1000},
  };
  // Each case overwrites one little-endian field of a good file; every resulting file must be
  // refused.
  for (const auto& c : cases) {
    std::string bad = file;
    bad.replace(c.at, 4, le32(c.value));
    std::vector<TbeEntry> out;
    EXPECT_FALSE(parseTbeBytes(bytesOf(bad), bad.size(), out)) << c.what;
  }
}

TEST(BitbaseFile, NamesThatDoNotFitGiveNoFile) {
  // An empty name and a 256-byte name both give no file. A 255-byte name still gives one, which
  // fits a single length byte.
  std::vector<TbeEntry> e(1);
  e[0].segment = constantSegment(1, 0);
  EXPECT_EQ(tbeFileBytes(e), "");
  e[0].name.assign(256, 'k');
  EXPECT_EQ(tbeFileBytes(e), "");
  e[0].name.assign(255, 'k');
  EXPECT_NE(tbeFileBytes(e), "");
}

}  // namespace
