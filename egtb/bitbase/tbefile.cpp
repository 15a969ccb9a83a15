/*
 * Writes and reads the bitbase file format: a header of magic, version and checksum, then entries.
 * Each entry holds a masked name, a word, the permutation, a byte, a level count, each level's
 * width, count and packed words, and last every level's threshold. tbeFileBytes fills in the
 * checksum over the bytes after the header once everything else is written. tbeCondition checks
 * only the header fields and the checksum. parseTbeBytes reads every entry through Reader, which
 * refuses any read past the end.
 */
#include "egtb/bitbase/tbefile.h"

namespace {

void put32(std::string& out, uint32_t v) {
  // Little-endian, low byte first, as Reader::word reads it back.
  for (int i = 0; i < 4; ++i) out.push_back(char(uint8_t(v >> (8 * i))));
}

uint64_t wordsOf(uint64_t count, uint64_t width) { return (count * width + 31) / 32; }

// Reads forward through a byte range; every read says whether it fitted.
struct Reader {
  const uint8_t* at;
  size_t left;

  bool skip(size_t n) {
    if (n > left) return false;
    at += n;
    left -= n;
    return true;
  }
  bool byte(uint8_t& v) {
    if (left < 1) return false;
    v = *at;
    return skip(1);
  }
  bool word(uint32_t& v) {
    if (left < 4) return false;
    v = uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
    return skip(4);
  }
};

bool readLevel(Reader& in, BitbaseLevel& level) {
  if (!in.word(level.width) || !in.word(level.count)) return false;
  // A width above 32 is refused; a width of 0 gives zero words.
  if (level.width > 32) return false;
  const uint64_t words = wordsOf(level.count, level.width);
  // Checked against the bytes left before anything is allocated.
  if (words > in.left / 4) return false;
  level.words.resize(size_t(words));
  // The size check above guarantees that each of these reads fits, so their results go unchecked.
  for (uint32_t& w : level.words) in.word(w);
  return true;
}

bool readEntry(Reader& in, TbeEntry& entry) {
  uint8_t length = 0, unused = 0;
  uint32_t value = 0, levels = 0;
  if (!in.byte(length) || length > in.left) return false;
  entry.name.assign(reinterpret_cast<const char*>(in.at), length);
  // XOR with the same mask undoes the masking that tbeFileBytes applies.
  for (char& c : entry.name) c = char(uint8_t(c) ^ TbeNameMask);
  in.skip(length);
  // This word is read but not kept; tbeFileBytes writes 0 there.
  if (!in.word(value)) return false;
  if (in.left < BitbasePermutationBytes) return false;
  for (int i = 0; i < BitbasePermutationBytes; ++i) entry.segment.permutation[i] = in.at[i];
  in.skip(BitbasePermutationBytes);
  if (!in.byte(unused) || !in.word(levels)) return false;
  // Each level takes at least 12 bytes with its threshold.
  if (levels > TbeLevelsMax || levels > in.left / 12) return false;
  entry.segment.levels.resize(levels);
  for (BitbaseLevel& level : entry.segment.levels)
    if (!readLevel(in, level)) return false;
  for (BitbaseLevel& level : entry.segment.levels)
    if (!in.word(level.threshold)) return false;
  return true;
}

}  // namespace

uint32_t tbeChecksum(const uint8_t* bytes, size_t size) {
  uint32_t sum = 0;
  // Each byte is XORed into byte lane i mod 4: byte 5 lands in bits 8..15.
  for (size_t i = 0; i < size; ++i) sum ^= uint32_t(bytes[i]) << (8 * (i & 3));
  return sum;
}

std::string tbeFileBytes(const std::vector<TbeEntry>& entries) {
  std::string out;
  put32(out, TbeMagic);
  put32(out, TbeVersion);
  // A zero placeholder for the checksum, overwritten at offset 8 once all later bytes exist.
  put32(out, 0);
  for (const TbeEntry& entry : entries) {
    // An empty or overlong name makes the whole result an empty string.
    if (entry.name.empty() || entry.name.size() > TbeNameMax) return {};
    out.push_back(char(entry.name.size()));
    for (char c : entry.name) out.push_back(char(uint8_t(c) ^ TbeNameMask));
    put32(out, 0);
    out.append(reinterpret_cast<const char*>(entry.segment.permutation), BitbasePermutationBytes);
    out.push_back(0);
    put32(out, uint32_t(entry.segment.levels.size()));
    for (const BitbaseLevel& level : entry.segment.levels) {
      put32(out, level.width);
      put32(out, level.count);
      // Exactly as many words as the reader expects, whatever the record holds.
      const uint64_t words = wordsOf(level.count, level.width);
      // Missing words are written as zeros.
      for (uint64_t w = 0; w < words; ++w) put32(out, w < level.words.size() ? level.words[w] : 0);
    }
    for (const BitbaseLevel& level : entry.segment.levels) put32(out, level.threshold);
  }
  const uint32_t sum = tbeChecksum(reinterpret_cast<const uint8_t*>(out.data()) + TbeHeaderBytes,
                                   out.size() - TbeHeaderBytes);
  std::string checksum;
  put32(checksum, sum);
  out.replace(8, 4, checksum);
  return out;
}

TbeCondition tbeCondition(const uint8_t* bytes, size_t size) {
  Reader in{bytes, size};
  uint32_t magic = 0, version = 0, checksum = 0;
  // A file too short to hold the magic also counts as bad magic.
  if (!in.word(magic) || magic != TbeMagic) return TbeBadMagic;
  if (!in.word(version) || version != TbeVersion) return TbeUnreadable;
  // The checksum covers every byte after the three header words.
  if (!in.word(checksum) || checksum != tbeChecksum(in.at, in.left)) return TbeBadChecksum;
  return TbeSound;
}

bool parseTbeBytes(const uint8_t* bytes, size_t size, std::vector<TbeEntry>& entries) {
  entries.clear();
  Reader in{bytes, size};
  uint32_t magic = 0, version = 0;
  // The checksum word is skipped unchecked here.
  if (!in.word(magic) || magic != TbeMagic || !in.word(version) || version != TbeVersion ||
      !in.skip(4))
    return false;
  while (in.left > 0) {
    entries.emplace_back();
    // One bad entry discards every entry, so a caller never gets a partial file.
    if (!readEntry(in, entries.back())) {
      entries.clear();
      return false;
    }
  }
  return true;
}
