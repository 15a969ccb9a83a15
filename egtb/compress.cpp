// Compressed table files. Layout (numbers big-endian):
//
//   0-63   banner: "Compressed by DATACOMP v 1.0" and our own text, spaces
//          to 58 characters, "\r\n", then four zero bytes
//   64-67  header length H
//   68-69  0
//   70     13, the base-2 logarithm of the block size
//   71     24, the longest code in bits
//   72-75  the number of blocks n
//   76-79  0x004001F5
//   80     n pairs of words: the checksum of the block's decoded bytes,
//          then the checksum of its stored bytes
//   then fields of 13 bits, highest bit first, packed in 16-bit units:
//          n + 1 sizes: the stored size of each block, then the decoded
//            size of the last block (0 stands for 8192 in both)
//          D, the number of distance slots (at most 16)
//          256 + 32 D code lengths, one per symbol, negated (8192 - length;
//            0 for a symbol that never occurs)
//          D distances, negated (8192 - d, 1 <= d < 8192)
//          zero bits up to the next 16-bit unit
//   H-4    the checksum of bytes 0 to H-5
//
// Blocks follow the header in order. A block stored with its decoded size
// is raw bytes; any other is a bit stream like the fields above: canonical
// code words (shorter codes first, then by symbol), a literal for a symbol
// below 256, else a match of length code c = (m - 256) % 32 at the
// distance of slot (m - 256) / 32, with c - 14 extra bits for c > 14; the
// stream ends on a 16-bit unit. The code is complete (at least two symbols
// occur), so every entry of the decoder's table means something.
// A stream that would read or write outside its block counts as a damaged
// block, like a checksum mismatch.
#include "egtb/compress.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <queue>
#include <vector>

#include "platform/files.h"

namespace {

constexpr char BannerStart[] = "Compressed by DATACOMP v 1.0 (Quenwald endgame tables)";
constexpr int BannerTextBytes = 58;
constexpr int BannerBytes = 64;
constexpr int FixedHeaderBytes = 80;
constexpr uint32_t Magic = 0x004001F5u;
constexpr int LongestCode = 24;
constexpr uint32_t HeaderLimit = uint32_t(1) << 28;  // larger headers are not ours
constexpr int16_t Unset = INT16_MIN;
constexpr int MinMatch = 3;

uint32_t checksumTable[256];
std::atomic<bool> checksumReady{false};
std::atomic<bool> verifyBlocks{false};
std::atomic<int64_t> tableBytes{0};

void buildChecksumTable() {
  if (checksumReady.load(std::memory_order_acquire)) return;
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? c >> 1 : (c >> 1) ^ 0xEDB88320u;
    checksumTable[i] = c;
  }
  checksumReady.store(true, std::memory_order_release);
}

void banner(uint8_t* out) {
  std::memset(out, ' ', BannerTextBytes);
  std::memcpy(out, BannerStart, sizeof BannerStart - 1);
  out[58] = '\r';
  out[59] = '\n';
  std::memset(out + 60, 0, 4);
}

uint32_t get32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void put32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
}

// Bits taken from the top, refilled in big-endian 16-bit units; past the end
// it reads zeros and counts how far it went. Its place lives in the work
// area between calls.
struct BitReader {
  const uint8_t* at;
  const uint8_t* end;
  uint64_t bits;
  int count;
  int64_t overrun;  // bits shifted in from beyond the end

  void start(const uint8_t* from, size_t length) {
    at = from, end = from + length, bits = 0, count = 0, overrun = 0;
    refill();
  }
  void load(const CompressWork& w) {
    at = w.in + w.inAt, end = w.in + w.inBytes, bits = w.bits, count = w.count,
    overrun = w.overrun;
  }
  void save(CompressWork& w) const {
    w.inAt = uint32_t(at - w.in), w.bits = bits, w.count = count, w.overrun = overrun;
  }
  void refill() {
    while (count <= 48) {
      uint32_t unit = 0;
      if (at < end)
        unit |= uint32_t(*at++) << 8;
      else
        overrun += 8;
      if (at < end)
        unit |= *at++;
      else
        overrun += 8;
      bits |= uint64_t(unit) << (48 - count);
      count += 16;
    }
  }
  uint32_t peek(int n) const { return uint32_t(bits >> (64 - n)); }
  void skip(int n) { bits <<= n, count -= n; }
  uint32_t take(int n) {
    const uint32_t v = n ? peek(n) : 0;
    skip(n);
    return v;
  }
  // Bits read past the end of the stream.
  int64_t over() const { return overrun - count; }
};

struct BitWriter {
  std::vector<uint8_t> bytes;
  uint64_t bits = 0;
  int count = 0;
  void put(uint32_t value, int n) {
    for (int i = n - 1; i >= 0; --i) {
      bits = bits << 1 | ((value >> i) & 1);
      if (++count == 8) bytes.push_back(uint8_t(bits)), bits = 0, count = 0;
    }
  }
  void finish() {
    if (count) put(0, 8 - count);
    if (bytes.size() % 2) bytes.push_back(0);
  }
};

// Canonical code words from code lengths.
void canonicalCodes(const uint8_t* lengths, int symbols, uint32_t* codes) {
  int perLength[LongestCode + 1] = {};
  for (int s = 0; s < symbols; ++s) ++perLength[lengths[s]];
  perLength[0] = 0;
  uint32_t next[LongestCode + 2] = {};
  uint32_t code = 0;
  for (int len = 1; len <= LongestCode; ++len) {
    code = (code + uint32_t(perLength[len - 1])) << 1;
    next[len] = code;
  }
  for (int s = 0; s < symbols; ++s)
    if (lengths[s]) codes[s] = next[lengths[s]]++;
}

// The decoder's table from the code lengths; false when they make no
// complete prefix code.
bool buildDecoder(const uint8_t* lengths, int symbols, int16_t* table) {
  uint64_t kraft = 0;
  int used = 0;
  for (int s = 0; s < symbols; ++s) {
    if (lengths[s] > LongestCode) return false;
    if (lengths[s]) kraft += uint64_t(1) << (LongestCode - lengths[s]), ++used;
  }
  if (used < 2 || kraft != uint64_t(1) << LongestCode) return false;
  uint32_t codes[CompressMaxSymbols];
  canonicalCodes(lengths, symbols, codes);
  for (int i = 0; i < CompressCodeEntries; ++i) table[i] = Unset;
  int nextPair = CompressPrimaryEntries;
  for (int s = 0; s < symbols; ++s) {
    const int len = lengths[s];
    if (!len) continue;
    if (len <= 13) {
      const uint32_t first = codes[s] << (13 - len);
      for (uint32_t i = 0; i < uint32_t(1) << (13 - len); ++i)
        table[first + i] = int16_t(s * 32 + len);
      continue;
    }
    int16_t* entry = &table[codes[s] >> (len - 13)];
    for (int bit = len - 14; bit >= 0; --bit) {
      if (*entry == Unset) {
        *entry = int16_t(-nextPair);
        nextPair += 2;
      }
      if (*entry >= 0) return false;
      entry = &table[-*entry + int((codes[s] >> bit) & 1)];
    }
    if (*entry != Unset) return false;
    *entry = int16_t(s);
  }
  return true;
}

// Goes on decoding the work area's block until `end` bytes are out; a
// match is always copied whole.
int32_t decodeStream(const CompressedFile& f, CompressWork& w, uint32_t end) {
  BitReader r;
  r.load(w);
  uint8_t* const out = w.out;
  const uint32_t outBytes = w.outBytes;
  uint32_t pos = w.decoded;
  while (pos < end) {
    r.refill();
    int32_t e = f.codes[r.peek(13)];
    int symbol;
    if (e >= 0) {
      r.skip(e & 31);
      symbol = e >> 5;
    } else {
      r.skip(13);
      for (;;) {
        e = f.codes[-e + int(r.take(1))];
        if (e >= 0) break;
      }
      symbol = e;
    }
    if (symbol < 256) {
      out[pos++] = uint8_t(symbol);
      continue;
    }
    const int slot = (symbol - 256) >> 5, c = (symbol - 256) & 31;
    uint32_t length;
    if (c <= 14) {
      length = uint32_t(c) + 1;
    } else {
      const int n = c - 14;
      uint32_t extra = 0;
      if (n > 16)
        extra = r.take(16) << (n - 16), extra |= r.take(n - 16);
      else
        extra = r.take(n);
      length = (uint32_t(1) << n) + extra + 14;
    }
    const int64_t from = int64_t(pos) + f.distances[slot];
    if (slot >= f.slots || from < 0 || length > outBytes - pos) return CompressBadBlock;
    for (uint32_t i = 0; i < length; ++i, ++pos) out[pos] = out[from + i];
    if (r.over() > 0) return CompressBadBlock;
  }
  if (pos == outBytes) {
    // Only the padding of the last unit may be left.
    const int64_t left = -r.over();
    if (left < 0 || left >= 16) return CompressBadBlock;
  }
  w.decoded = pos;
  r.save(w);
  return 0;
}

// ------------------------------------------------------------------ encoder

struct Token {
  uint16_t symbol;
  uint8_t extraBits;
  uint16_t extra;
};

int lengthCode(uint32_t length, int& extraBits, uint32_t& extra) {
  if (length <= 15) {
    extraBits = 0, extra = 0;
    return int(length) - 1;
  }
  int n = 1;
  while ((uint32_t(2) << n) + 14 <= length) ++n;
  extraBits = n;
  extra = length - 14 - (uint32_t(1) << n);
  return 14 + n;
}

uint32_t hash3(const uint8_t* p) {
  return (uint32_t(p[0]) << 10 ^ uint32_t(p[1]) << 5 ^ p[2]) & 0x7fff;
}

// Distances worth a slot: the ones greedy matching over every block uses
// most, weighted by the bytes they save.
int chooseDistances(const uint8_t* data, size_t length, int32_t* distances) {
  std::vector<uint64_t> weight(CompressBlockBytes, 0);
  std::vector<int32_t> head(0x8000), prev(CompressBlockBytes);
  for (size_t start = 0; start < length; start += CompressBlockBytes) {
    const uint8_t* b = data + start;
    const int32_t n = int32_t(std::min<size_t>(CompressBlockBytes, length - start));
    std::fill(head.begin(), head.end(), -1);
    auto insert = [&](int32_t i) {
      if (i + MinMatch > n) return;
      const uint32_t h = hash3(b + i);
      prev[i] = head[h];
      head[h] = i;
    };
    for (int32_t i = 0; i < n;) {
      int32_t best = 0, bestDistance = 0;
      if (i + MinMatch <= n) {
        int depth = 32;
        for (int32_t j = head[hash3(b + i)]; j >= 0 && depth--; j = prev[j]) {
          int32_t len = 0;
          while (i + len < n && b[j + len] == b[i + len]) ++len;
          if (len > best) best = len, bestDistance = i - j;
        }
      }
      if (best >= MinMatch) {
        weight[bestDistance] += uint64_t(best - 2);
        for (int32_t k = 0; k < best; ++k) insert(i + k);
        i += best;
      } else {
        insert(i++);
      }
    }
  }
  std::vector<int32_t> order;
  for (int32_t d = 1; d < CompressBlockBytes; ++d)
    if (weight[d]) order.push_back(d);
  std::stable_sort(order.begin(), order.end(),
                   [&](int32_t a, int32_t b) { return weight[a] > weight[b]; });
  const int slots = int(std::min<size_t>(order.size(), CompressMaxSlots));
  for (int s = 0; s < slots; ++s) distances[s] = order[size_t(s)];
  return slots;
}

void tokenize(const uint8_t* b, int32_t n, const int32_t* distances, int slots,
              std::vector<Token>& out) {
  for (int32_t i = 0; i < n;) {
    int32_t best = 0;
    int bestSlot = 0;
    for (int s = 0; s < slots; ++s) {
      const int32_t d = distances[s];
      if (d > i) continue;
      int32_t len = 0;
      while (i + len < n && b[i + len - d] == b[i + len]) ++len;
      if (len > best) best = len, bestSlot = s;
    }
    if (best >= MinMatch) {
      int bits;
      uint32_t extra;
      const int c = lengthCode(uint32_t(best), bits, extra);
      out.push_back({uint16_t(256 + bestSlot * 32 + c), uint8_t(bits), uint16_t(extra)});
      i += best;
    } else {
      out.push_back({b[i], 0, 0});
      ++i;
    }
  }
}

// Huffman code lengths no longer than LongestCode: counts are halved until
// the tree is shallow enough.
void codeLengths(std::vector<uint64_t> counts, uint8_t* lengths) {
  const int symbols = int(counts.size());
  int used = 0;
  for (uint64_t c : counts) used += c != 0;
  for (int s = 0; used < 2 && s < symbols; ++s)
    if (!counts[size_t(s)]) counts[size_t(s)] = 1, ++used;
  for (;;) {
    using Node = std::pair<uint64_t, int>;
    std::priority_queue<Node, std::vector<Node>, std::greater<Node>> heap;
    std::vector<int> parent(size_t(2 * symbols), -1);
    for (int s = 0; s < symbols; ++s)
      if (counts[size_t(s)]) heap.push({counts[size_t(s)], s});
    int next = symbols;
    while (heap.size() > 1) {
      const Node a = heap.top();
      heap.pop();
      const Node b = heap.top();
      heap.pop();
      parent[size_t(a.second)] = parent[size_t(b.second)] = next;
      heap.push({a.first + b.first, next++});
    }
    int longest = 0;
    for (int s = 0; s < symbols; ++s) {
      int depth = 0;
      if (counts[size_t(s)])
        for (int p = parent[size_t(s)]; p >= 0; p = parent[size_t(p)]) ++depth;
      lengths[s] = uint8_t(std::min(depth, 255));
      longest = std::max(longest, depth);
    }
    if (longest <= LongestCode) return;
    for (uint64_t& c : counts)
      if (c) c = (c >> 1) | 1;
  }
}

}  // namespace

void initCompressWork(CompressWork& work) {
  work.valid = CompressWorkValid;
  work.file = nullptr;
  work.block = 0;
  work.decoded = work.outBytes = work.inBytes = work.inAt = 0;
}

uint32_t compressChecksum(const uint8_t* bytes, size_t length, uint32_t start) {
  buildChecksumTable();
  uint32_t c = start;
  for (size_t i = 0; i < length; ++i) c = (c >> 8) ^ checksumTable[(c ^ bytes[i]) & 255];
  return c;
}

void setBlockVerification(bool on) { verifyBlocks.store(on, std::memory_order_relaxed); }
bool blockVerification() { return verifyBlocks.load(std::memory_order_relaxed); }

int32_t openCompressed(int handle, CompressedFile* file) {
  if (!file) return CompressNoContext;
  std::memset(file, 0, sizeof *file);
  buildChecksumTable();
  uint8_t fixed[FixedHeaderBytes];
  if (readUpTo(handle, 0, fixed, sizeof fixed) != int64_t(sizeof fixed))
    return CompressFirstReadFailed;
  uint8_t expected[BannerBytes];
  banner(expected);
  if (std::memcmp(fixed, expected, BannerBytes) != 0) return CompressBadBanner;
  const uint32_t h = get32(fixed + 64);
  if (h < 84 || fixed[70] > 16) return CompressBadSizes;
  if (fixed[71] != LongestCode) return CompressBadByte71;
  if (get32(fixed + 76) != Magic) return CompressBadMagic;
  // Only 8192-byte blocks serve the tables.
  if (fixed[70] != CompressBlockBits) return CompressBadSizes;
  if (h > HeaderLimit) return CompressNoHeaderMemory;
  uint8_t* header = static_cast<uint8_t*>(std::malloc(h));
  if (!header) return CompressNoHeaderMemory;
  std::memcpy(header, fixed, sizeof fixed);
  int32_t result = 0;
  const uint32_t blocks = get32(fixed + 72);
  BitReader fields;
  uint8_t lengths[CompressMaxSymbols];
  int symbols = 0;
  uint64_t offset = h;

  if (readUpTo(handle, FixedHeaderBytes, header + FixedHeaderBytes, h - FixedHeaderBytes) !=
      int64_t(h - FixedHeaderBytes)) {
    result = CompressHeaderReadFailed;
    goto done;
  }
  if (compressChecksum(header, h - 4) != get32(header + h - 4)) {
    result = CompressBadHeaderSum;
    goto done;
  }
  if (blocks == 0 || uint64_t(blocks) * 8 > h - 84) {
    result = CompressBadCounts;
    goto done;
  }
  file->blocks = blocks;
  file->headerValue = blocks;
  file->offsets = static_cast<uint64_t*>(std::malloc((size_t(blocks) + 1) * sizeof(uint64_t)));
  if (!file->offsets) {
    result = CompressNoTableMemory;
    goto done;
  }
  if (blockVerification()) {
    file->blockSums = static_cast<uint32_t*>(std::malloc(size_t(blocks) * 2 * sizeof(uint32_t)));
    if (!file->blockSums) {
      result = CompressNoTableMemory;
      goto done;
    }
    for (uint32_t i = 0; i < 2 * blocks; ++i) file->blockSums[i] = get32(header + 80 + 4 * i);
  }
  {
    const size_t fieldBytes = h - 84 - size_t(blocks) * 8;
    fields.start(header + 80 + size_t(blocks) * 8, fieldBytes);
    auto field = [&]() {
      fields.refill();
      return fields.take(CompressBlockBits);
    };
    for (uint32_t b = 0; b < blocks; ++b) {
      uint32_t size = field();
      if (!size) size = CompressBlockBytes;
      file->offsets[b] = offset;
      offset += size;
      file->largestBlock = std::max(file->largestBlock, size);
    }
    file->offsets[blocks] = offset;
    file->lastBlockBytes = field();
    if (!file->lastBlockBytes) file->lastBlockBytes = CompressBlockBytes;
    file->slots = int32_t(field());
    if (file->slots > CompressMaxSlots || fields.over() > 0) {
      result = CompressBadCounts;
      goto done;
    }
    symbols = 256 + 32 * file->slots;
    bool tooLong = false;
    for (int s = 0; s < symbols; ++s) {
      const uint32_t length = (CompressBlockBytes - field()) & 8191;
      tooLong |= length > LongestCode;
      lengths[s] = uint8_t(std::min<uint32_t>(length, 255));
    }
    for (int s = 0; s < file->slots; ++s)
      file->distances[s] = int32_t(field()) - CompressBlockBytes;
    // The fields must end in the last unit before the checksum.
    const int64_t left = -fields.over();
    if (left < 0 || left >= 16) {
      result = CompressBadCounts;
      goto done;
    }
    for (int s = 0; s < file->slots; ++s) tooLong |= file->distances[s] == -CompressBlockBytes;
    if (tooLong) {
      result = CompressBadCode;
      goto done;
    }
    // A raw block holds exactly its decoded size, so the stored size of a
    // short last block cannot exceed it.
    const uint32_t lastStored = uint32_t(file->offsets[blocks] - file->offsets[blocks - 1]);
    if (lastStored > file->lastBlockBytes) {
      result = CompressBadCounts;
      goto done;
    }
  }
  file->codes = static_cast<int16_t*>(std::malloc(CompressCodeEntries * sizeof(int16_t)));
  if (!file->codes) {
    result = CompressNoCodeMemory;
    goto done;
  }
  if (!buildDecoder(lengths, symbols, file->codes)) {
    result = CompressBadCode;
    goto done;
  }
  file->decompressedBytes = uint64_t(blocks - 1) * CompressBlockBytes + file->lastBlockBytes;
  file->valid = CompressFileValid;
  tableBytes.fetch_add(int64_t(CompressCodeEntries * sizeof(int16_t)), std::memory_order_relaxed);

done:
  std::free(header);
  if (result) releaseCompressed(file);
  return result;
}

int32_t decodeBlock(const CompressedFile* file, CompressWork* work, int handle, uint32_t block,
                    uint8_t* target, uint32_t end) {
  if (!file || file->valid != CompressFileValid) return CompressNoContext;
  if (!work || work->valid != CompressWorkValid) return CompressBadWork;
  if (block >= file->blocks) return CompressBadBlockNumber;
  const uint32_t outBytes = block + 1 == file->blocks ? file->lastBlockBytes : CompressBlockBytes;
  const bool verify = file->blockSums != nullptr;
  // The decoded sum needs the whole block.
  if (end == 0 || end > outBytes || verify) end = outBytes;

  const bool fresh = work->file != file || work->block != block;
  if (fresh) {
    work->file = nullptr;
    const uint64_t at = file->offsets[block];
    const uint32_t inBytes = uint32_t(file->offsets[block + 1] - at);
    const int64_t got = readUpTo(handle, at, work->in, inBytes);
    if (got < 0) return CompressSeekFailed;
    if (got != int64_t(inBytes)) return CompressShortRead;
    if (verify && compressChecksum(work->in, inBytes) != file->blockSums[2 * block + 1])
      return CompressBadBlock;
    work->outBytes = outBytes;
    work->inBytes = inBytes;
    if (inBytes == outBytes) {
      std::memcpy(work->out, work->in, outBytes);
      work->decoded = outBytes;
    } else {
      BitReader r;
      r.start(work->in, inBytes);
      r.save(*work);
      work->decoded = 0;
    }
    work->file = file;
    work->block = block;
  }
  if (work->decoded < end) {
    const int32_t r = decodeStream(*file, *work, end);
    if (r) {
      work->file = nullptr;
      return r;
    }
  }
  if (fresh && verify && compressChecksum(work->out, outBytes) != file->blockSums[2 * block]) {
    work->file = nullptr;
    return CompressBadBlock;
  }
  if (target) std::memcpy(target, work->out, work->decoded);
  return 0;
}

void releaseCompressed(CompressedFile* file) {
  if (!file) return;
  if (file->valid == CompressFileValid)
    tableBytes.fetch_sub(int64_t(CompressCodeEntries * sizeof(int16_t)), std::memory_order_relaxed);
  std::free(file->offsets);
  std::free(file->blockSums);
  std::free(file->codes);
  std::memset(file, 0, sizeof *file);
}

int64_t compressTableBytes() { return tableBytes.load(std::memory_order_relaxed); }

std::string compressTable(const uint8_t* data, size_t length,
                          void (*progress)(void* context, int percent), void* context) {
  if (length == 0 || length > uint64_t(UINT32_MAX) * CompressBlockBytes) return {};
  const uint32_t blocks = uint32_t((length + CompressBlockBytes - 1) / CompressBlockBytes);
  int32_t distances[CompressMaxSlots];
  const int slots = chooseDistances(data, length, distances);
  const int symbols = 256 + 32 * slots;

  std::vector<std::vector<Token>> tokens(blocks);
  std::vector<uint64_t> counts(size_t(symbols), 0);
  int told = -1;
  for (uint32_t b = 0; b < blocks; ++b) {
    // Finding the matches is nearly all of the work.
    const int percent = int(uint64_t(b) * 100 / blocks);
    if (progress && percent != told) progress(context, told = percent);
    const size_t start = size_t(b) * CompressBlockBytes;
    tokenize(data + start, int32_t(std::min<size_t>(CompressBlockBytes, length - start)), distances,
             slots, tokens[b]);
    for (const Token& t : tokens[b]) ++counts[t.symbol];
  }
  uint8_t lengths[CompressMaxSymbols] = {};
  codeLengths(counts, lengths);
  uint32_t codes[CompressMaxSymbols] = {};
  canonicalCodes(lengths, symbols, codes);

  std::vector<std::vector<uint8_t>> stored(blocks);
  for (uint32_t b = 0; b < blocks; ++b) {
    const size_t start = size_t(b) * CompressBlockBytes;
    const size_t raw = std::min<size_t>(CompressBlockBytes, length - start);
    BitWriter w;
    for (const Token& t : tokens[b]) {
      w.put(codes[t.symbol], lengths[t.symbol]);
      if (t.extraBits) w.put(t.extra, t.extraBits);
      if (w.bytes.size() >= raw) break;
    }
    w.finish();
    if (w.bytes.size() >= raw)
      stored[b].assign(data + start, data + start + raw);
    else
      stored[b] = std::move(w.bytes);
  }

  BitWriter fields;
  for (uint32_t b = 0; b < blocks; ++b) fields.put(uint32_t(stored[b].size()) & 8191, 13);
  const size_t last = length - size_t(blocks - 1) * CompressBlockBytes;
  fields.put(uint32_t(last) & 8191, 13);
  fields.put(uint32_t(slots), 13);
  for (int s = 0; s < symbols; ++s) fields.put((CompressBlockBytes - lengths[s]) & 8191, 13);
  for (int s = 0; s < slots; ++s) fields.put(uint32_t(CompressBlockBytes - distances[s]), 13);
  fields.finish();

  const size_t h = FixedHeaderBytes + size_t(blocks) * 8 + fields.bytes.size() + 4;
  std::string out(h, '\0');
  uint8_t* p = reinterpret_cast<uint8_t*>(out.data());
  banner(p);
  put32(p + 64, uint32_t(h));
  p[70] = CompressBlockBits;
  p[71] = LongestCode;
  put32(p + 72, blocks);
  put32(p + 76, Magic);
  for (uint32_t b = 0; b < blocks; ++b) {
    const size_t start = size_t(b) * CompressBlockBytes;
    const size_t raw = std::min<size_t>(CompressBlockBytes, length - start);
    put32(p + 80 + 8 * b, compressChecksum(data + start, raw));
    put32(p + 84 + 8 * b, compressChecksum(stored[b].data(), stored[b].size()));
  }
  std::memcpy(p + 80 + size_t(blocks) * 8, fields.bytes.data(), fields.bytes.size());
  put32(p + h - 4, compressChecksum(p, h - 4));
  for (const auto& s : stored) out.append(reinterpret_cast<const char*>(s.data()), s.size());
  if (progress) progress(context, 100);
  return out;
}

int64_t compressedFileLength(const std::string& path) {
  const int handle = openForReading(path.c_str());
  if (handle < 0) return -1;
  CompressedFile file;
  // A file cut short or grown is not whole either.
  const bool ok = openCompressed(handle, &file) == 0 &&
                  handleLength(handle) == int64_t(file.offsets[file.blocks]);
  const int64_t length = ok ? int64_t(file.decompressedBytes) : -1;
  releaseCompressed(&file);
  closeHandle(handle);
  return length;
}

bool decompressFile(const std::string& path, std::string& bytes) {
  const int handle = openForReading(path.c_str());
  if (handle < 0) return false;
  CompressedFile file;
  bool ok = openCompressed(handle, &file) == 0;
  if (ok) {
    bytes.assign(file.decompressedBytes, '\0');
    CompressWork* work = static_cast<CompressWork*>(std::malloc(sizeof(CompressWork)));
    ok = work != nullptr;
    if (ok) initCompressWork(*work);
    for (uint32_t b = 0; ok && b < file.blocks; ++b)
      ok = decodeBlock(&file, work, handle, b,
                       reinterpret_cast<uint8_t*>(bytes.data()) + size_t(b) * CompressBlockBytes) ==
           0;
    std::free(work);
  }
  releaseCompressed(&file);
  closeHandle(handle);
  return ok;
}
