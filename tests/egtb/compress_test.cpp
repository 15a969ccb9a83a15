// Compressed table files: what the encoder writes decodes to the same bytes,
// raw and short blocks, and every check of the reader refusing a damaged
// file with its own code.
#include "egtb/compress.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "egtb/tablebase.h"
#include "egtb/tbfiles.h"
#include "egtb/tbrecords.h"
#include "platform/files.h"
#include "tables_fixture.h"
#include "tb_fixture.h"

namespace {

// A file written to a scratch folder and opened for reading.
struct ScratchFile {
  // The temporary file's path, removed again by the destructor.
  std::string path;
  // The read handle from openForReading, or -1; a test may close it early and set -1 so the
  // destructor skips the close.
  int handle = -1;
  explicit ScratchFile(const std::string& bytes) {
    char name[] = "/tmp/quenwald-emd-XXXXXX";
    // mkstemp replaces the Xs with a unique name and creates the file; the bytes are written
    // through that descriptor, and the file is then reopened for reading.
    const int fd = mkstemp(name);
    path = name;
    if (fd >= 0) {
      EXPECT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
      close(fd);
    }
    handle = openForReading(path.c_str());
  }
  ~ScratchFile() {
    if (handle >= 0) closeHandle(handle);
    unlink(path.c_str());
  }
};

struct Verification {
  // Turns block verification on or off for one test. The destructor always turns it off, whatever
  // it was before.
  explicit Verification(bool on) { setBlockVerification(on); }
  ~Verification() { setBlockVerification(false); }
};

// Reads four bytes high byte first, the order of the compressed file's header: the bytes 00 00 00
// 54 give 84.
uint32_t get32(const std::string& s, size_t at) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data()) + at;
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Writes `v` high byte first into four bytes already in the string; the string is never grown.
void put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char(v >> (24 - 8 * i));
}

// Puts a right header checksum back after a change to the header.
void resum(std::string& s) {
  // Offset 64 holds the header length h. The header checksum covers bytes 0 to h - 5 and sits in
  // the header's last four bytes.
  const uint32_t h = get32(s, 64);
  put32(s, h - 4, compressChecksum(reinterpret_cast<const uint8_t*>(s.data()), h - 4));
}

// Decodes every block of `file`; fails the test on the first difference.
void expectRoundTrip(const std::string& original) {
  const std::string file =
      compressTable(reinterpret_cast<const uint8_t*>(original.data()), original.size());
  ASSERT_FALSE(file.empty());
  ScratchFile f(file);
  CompressedFile context;
  ASSERT_EQ(openCompressed(f.handle, &context), 0);
  // The file must record the length of the plain data it was made from.
  EXPECT_EQ(context.decompressedBytes, original.size());
  auto work = std::make_unique<CompressWork>();
  initCompressWork(*work);
  uint8_t out[CompressBlockBytes];
  for (uint32_t b = 0; b < context.blocks; ++b) {
    const size_t start = size_t(b) * CompressBlockBytes;
    // Every block is full except possibly the last: with 1 byte of data the single block compares
    // 1 byte.
    const size_t size = std::min<size_t>(CompressBlockBytes, original.size() - start);
    // Prefilling with 0xAA shows whether the decoder wrote past a short last block.
    std::memset(out, 0xAA, sizeof out);
    ASSERT_EQ(decodeBlock(&context, work.get(), f.handle, b, out), 0) << "block " << b;
    ASSERT_EQ(std::memcmp(out, original.data() + start, size), 0) << "block " << b;
    // Nothing beyond a short last block is written.
    if (size < sizeof out) {
      EXPECT_EQ(out[size], 0xAA);
    }
  }
  releaseCompressed(&context);
}

// Every byte value equally often in random order: no code beats raw bytes.
std::string evenNoise(unsigned seed) {
  // Assigning i to each byte fills the block with byte values cycling 0 to 255; the shuffle only
  // reorders them.
  std::string block(CompressBlockBytes, '\0');
  for (size_t i = 0; i < block.size(); ++i) block[i] = char(i);
  std::shuffle(block.begin(), block.end(), std::mt19937(seed));
  return block;
}

uint32_t storedSize(const CompressedFile& c, uint32_t block) {
  // The offsets table has one entry per block boundary, so neighbouring entries differ by a
  // block's stored size; the entry after the last block equals the file size.
  return uint32_t(c.offsets[block + 1] - c.offsets[block]);
}

TEST(Compress, GeneratedTablesDecodeToTheirBytesAndShrink) {
  const Verification on(true);
  const int record = generatedRecord("krk");
  ASSERT_GT(record, 0);
  for (int side = 0; side < 2; ++side) {
    std::string bytes(tbRecord(record).size[side], '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(storedByte(record, side, i));
    expectRoundTrip(bytes);
    const std::string file =
        compressTable(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    // A generated table must shrink below half its plain size.
    EXPECT_LT(file.size(), bytes.size() / 2) << "side " << side;
  }
}

TEST(Compress, SyntheticBlocksRoundTrip) {
  const Verification on(true);
  std::mt19937 random(7);
  std::string zeros(3 * CompressBlockBytes, '\0');
  std::string noise(2 * CompressBlockBytes + 5, '\0');
  for (char& c : noise) c = char(random());
  std::string runs(CompressBlockBytes + 100,
                   '\0');  // long matches past 2^12 bytes
  // 5000 equal bytes followed by a period-3 pattern, so the encoder has long matches to find.
  for (size_t i = 0; i < runs.size(); ++i) runs[i] = char(i < 5000 ? 1 : i % 3);
  // Byte k about twice as rare as k - 1: codes longer than the 13 bits the
  // first lookup takes.
  std::string skewed(3 * CompressBlockBytes, '\0');
  // countr_zero of a random word with bit 24 forced gives 0 to 24, each value about half as likely
  // as the one before, so rare bytes get long codes.
  for (char& c : skewed) c = char(std::countr_zero(uint32_t(random()) | 1u << 24));
  for (const std::string* data : {&zeros, &noise, &runs, &skewed}) expectRoundTrip(*data);
  // A single byte, and a block plus one byte, exercise a file whose last block holds only one
  // byte.
  expectRoundTrip(std::string(1, 'x'));
  expectRoundTrip(std::string(CompressBlockBytes + 1, 'x'));
}

// A block decoded part of the way goes on from there: the bytes already
// out stay, later requests add to them, and the end is the whole block.
TEST(Compress, PartialDecodesGoOnWhereTheyStopped) {
  std::mt19937 random(5);
  std::string data(2 * CompressBlockBytes, '\0');
  // Every fifth byte is random in 0..3 and the rest step up slowly with i / 50, so the data
  // compresses well.
  for (size_t i = 0; i < data.size(); ++i) data[i] = char(i % 5 == 0 ? random() % 4 : i / 50);
  const std::string file =
      compressTable(reinterpret_cast<const uint8_t*>(data.data()), data.size());
  ScratchFile f(file);
  CompressedFile c;
  ASSERT_EQ(openCompressed(f.handle, &c), 0);
  // A stored size below a full block means block 1 is coded rather than raw, so partial decoding
  // really happens.
  ASSERT_LT(storedSize(c, 1), uint32_t(CompressBlockBytes));  // not raw
  auto work = std::make_unique<CompressWork>();
  initCompressWork(*work);
  uint32_t before = 0;
  // The 299 after the 300 is a smaller request than one already served: `decoded` must not drop,
  // and no more work is done.
  for (const uint32_t end : {1u, 300u, 299u, 5000u, 8192u}) {
    SCOPED_TRACE(end);
    // A null output with an end asks for decoding into the work area up to at least `end` bytes.
    ASSERT_EQ(decodeBlock(&c, work.get(), f.handle, 1, nullptr, end), 0);
    EXPECT_GE(work->decoded, std::max(end, before));
    // Decoding may overshoot the request only by less than 300 bytes.
    EXPECT_LT(work->decoded, end + 300) << "decoded far past the request";
    EXPECT_EQ(std::memcmp(work->out, data.data() + CompressBlockBytes, work->decoded), 0);
    before = work->decoded;
  }
  EXPECT_EQ(work->decoded, uint32_t(CompressBlockBytes));
  // Block 0 in between, then block 1 again from its start.
  uint8_t out[CompressBlockBytes];
  // Decoding 10 bytes of block 0 moves the work area off block 1.
  ASSERT_EQ(decodeBlock(&c, work.get(), f.handle, 0, out, 10), 0);
  // The whole of block 1 is compared afterwards, so an end of 0 here yields the full block,
  // decoded again from its start.
  ASSERT_EQ(decodeBlock(&c, work.get(), f.handle, 1, out, 0), 0);
  EXPECT_EQ(std::memcmp(out, data.data() + CompressBlockBytes, CompressBlockBytes), 0);
  releaseCompressed(&c);
}

TEST(Compress, IncompressibleBlocksAreStoredRawAndShortLastBlocksKeepTheirSize) {
  // The noise fills block 0. Then CompressBlockBytes + 700 zeros fill all of block 1 and leave 700
  // bytes for block 2.
  const std::string data = evenNoise(11) + std::string(CompressBlockBytes + 700, '\0');
  const std::string file =
      compressTable(reinterpret_cast<const uint8_t*>(data.data()), data.size());
  ScratchFile f(file);
  CompressedFile c;
  ASSERT_EQ(openCompressed(f.handle, &c), 0);
  ASSERT_EQ(c.blocks, 3u);
  EXPECT_EQ(c.lastBlockBytes, 700u);
  EXPECT_EQ(storedSize(c, 0), uint32_t(CompressBlockBytes));  // noise: raw
  EXPECT_LT(storedSize(c, 1), 100u);                          // zeros
  EXPECT_LT(storedSize(c, 2), 100u);
  EXPECT_EQ(c.offsets[3], file.size());
  releaseCompressed(&c);
  expectRoundTrip(data);
}

TEST(Compress, DecoderTablesAreCountedWhileOpen) {
  const std::string file = compressTable(reinterpret_cast<const uint8_t*>("abcabcabc"), 9);
  ScratchFile f(file);
  const int64_t before = compressTableBytes();
  CompressedFile c;
  ASSERT_EQ(openCompressed(f.handle, &c), 0);
  // Opening a file charges one decoder table of CompressCodeEntries 16-bit entries to the global
  // count, and releasing it gives the table back.
  EXPECT_EQ(compressTableBytes() - before, int64_t(CompressCodeEntries * sizeof(int16_t)));
  releaseCompressed(&c);
  EXPECT_EQ(compressTableBytes(), before);
}

TEST(Compress, TheWorkAreaServesItsLastBlockAgainWithoutReading) {
  std::string data(2 * CompressBlockBytes, 'a');
  data[5] = 'b';
  const std::string file =
      compressTable(reinterpret_cast<const uint8_t*>(data.data()), data.size());
  ScratchFile f(file);
  CompressedFile c;
  ASSERT_EQ(openCompressed(f.handle, &c), 0);
  auto work = std::make_unique<CompressWork>();
  initCompressWork(*work);
  uint8_t out[CompressBlockBytes];
  ASSERT_EQ(decodeBlock(&c, work.get(), f.handle, 0, out), 0);
  // The handle is closed, so any further read from the file must fail.
  closeHandle(f.handle);
  f.handle = -1;
  // The same block again is answered from the work area, even with no handle.
  ASSERT_EQ(decodeBlock(&c, work.get(), -1, 0, out), 0);
  EXPECT_EQ(out[5], 'b');
  // Another block must be read: no file to read it from.
  EXPECT_EQ(decodeBlock(&c, work.get(), -1, 1, out), CompressSeekFailed);
  releaseCompressed(&c);
}

// A damaged copy of a good file and the code the reader must give.
struct Damage {
  // The label shown by SCOPED_TRACE.
  const char* what;
  // Changes a copy of the good file in place.
  void (*apply)(std::string& file);
  // The result the reader must return, from openCompressed or from decodeBlock.
  int32_t code;
  bool atOpen;  // refused when opened; otherwise when block 1 is decoded
};

// Block 0 of the damage data is raw noise, so it takes exactly CompressBlockBytes, and block 1
// begins that many bytes after the header.
size_t blockAt(const std::string& file, int block) {
  // Offsets follow the header; the test data's first block is raw.
  return get32(file, 64) + size_t(block) * CompressBlockBytes;
}

// The header length is at offset 64 and the block count at 72, and the header checksum ends the
// header. Each damage that changes a counted field calls resum, so only the intended check can
// fail.
const Damage damages[] = {
    {"banner byte", [](std::string& s) { s[20] ^= 1; }, CompressBadBanner, true},
    {"banner zero bytes", [](std::string& s) { s[63] = 1; }, CompressBadBanner, true},
    {"header length below 84", [](std::string& s) { put32(s, 64, 83); }, CompressBadSizes, true},
    {"block size above 2^16", [](std::string& s) { s[70] = 17; }, CompressBadSizes, true},
    {"byte 71", [](std::string& s) { s[71] = 23; }, CompressBadByte71, true},
    {"bytes 76-79", [](std::string& s) { s[79] ^= 0x10; }, CompressBadMagic, true},
    {"header checksum bit", [](std::string& s) { s[get32(s, 64) - 1] ^= 4; }, CompressBadHeaderSum,
     true},
    {"header past the end", [](std::string& s) { s.resize(90); }, CompressHeaderReadFailed, true},
    {"first 80 bytes", [](std::string& s) { s.resize(79); }, CompressFirstReadFailed, true},
    {"no blocks",
     [](std::string& s) {
       // A block count of zero; resum restores the header checksum, so the count check is what
       // refuses the file.
       put32(s, 72, 0);
       resum(s);
     },
     CompressBadCounts, true},
    {"more blocks than the header holds",
     [](std::string& s) {
       // A thousand blocks is more than the offsets in this header can describe.
       put32(s, 72, 1000);
       resum(s);
     },
     CompressBadCounts, true},
    {"code lengths not a complete code",
     [](std::string& s) {
       // The first code length field (symbol 0) after 4 sizes and the slot
       // count.
       const size_t bit = 5 * 13;
       // The fields start at 80 + 3 * 8 = 104, and bit 65 lies in byte 104 + 8 = 112 at bit 65 % 8
       // = 1, so the mask is 0x80 >> 1 = 0x40.
       const size_t at = 80 + 3 * 8 + bit / 8;
       s[at] = char(s[at] ^ (0x80 >> (bit % 8)));
       resum(s);
     },
     CompressBadCode, true},
    {"block number", [](std::string&) {}, CompressBadBlockNumber, false},
    {"short read", [](std::string& s) { s.resize(blockAt(s, 1) + 1); }, CompressShortRead, false},
    {"block checksum", [](std::string& s) { s[blockAt(s, 1) + 1] ^= 1; }, CompressBadBlock, false},
};

TEST(Compress, DamagedFilesAreRefusedWithTheirCode) {
  const Verification on(true);
  // A raw noise block, one full block of 'q' and a 100-byte last block: three blocks, numbered 0
  // to 2.
  const std::string data = evenNoise(3) + std::string(CompressBlockBytes + 100, 'q');
  const std::string good =
      compressTable(reinterpret_cast<const uint8_t*>(data.data()), data.size());
  auto work = std::make_unique<CompressWork>();
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    std::string bad = good;
    d.apply(bad);
    ScratchFile f(bad);
    CompressedFile c;
    const int32_t opened = openCompressed(f.handle, &c);
    if (d.atOpen) {
      EXPECT_EQ(opened, d.code);
      // A refused open must leave the context marked as not valid.
      EXPECT_NE(c.valid, CompressFileValid);
      continue;
    }
    ASSERT_EQ(opened, 0);
    initCompressWork(*work);
    uint8_t out[CompressBlockBytes];
    // Block 3 is one past the last of the three blocks; every other late damage is found on block
    // 1.
    EXPECT_EQ(decodeBlock(&c, work.get(), f.handle, d.code == CompressBadBlockNumber ? 3 : 1, out),
              d.code);
    releaseCompressed(&c);
  }
}

TEST(Compress, CallsWithoutContextOrWorkAreaFail) {
  const std::string file = compressTable(reinterpret_cast<const uint8_t*>("abcabc"), 6);
  ScratchFile f(file);
  EXPECT_EQ(openCompressed(f.handle, nullptr), CompressNoContext);
  CompressedFile c;
  ASSERT_EQ(openCompressed(f.handle, &c), 0);
  // A zero-initialised work area is refused until initCompressWork has run on it.
  CompressWork work{};
  uint8_t out[CompressBlockBytes];
  EXPECT_EQ(decodeBlock(&c, &work, f.handle, 0, out), CompressBadWork);
  initCompressWork(work);
  EXPECT_EQ(decodeBlock(nullptr, &work, f.handle, 0, out), CompressNoContext);
  EXPECT_EQ(decodeBlock(&c, &work, f.handle, 0, out), 0);
  EXPECT_EQ(std::memcmp(out, "abcabc", 6), 0);
  releaseCompressed(&c);
}

// A damaged compressed stream without checksums must fail or decode within
// its block, never write past it.
TEST(Compress, DamagedStreamsStayInsideTheirBlock) {
  std::string data(CompressBlockBytes, '\0');
  // A slowly varying pattern with a bump every 11 bytes compresses to less than a block, so block
  // 0 is coded and the damaged bytes land in its code stream.
  for (size_t i = 0; i < data.size(); ++i) data[i] = char((i / 37) % 5 + (i % 11 == 0));
  const std::string good =
      compressTable(reinterpret_cast<const uint8_t*>(data.data()), data.size());
  const size_t h = get32(good, 64);
  ASSERT_LT(good.size() - h, size_t(CompressBlockBytes));
  auto work = std::make_unique<CompressWork>();
  // Every seventh byte after the header is inverted in turn, with no Verification object in force
  // here.
  for (size_t at = h; at < good.size(); at += 7) {
    std::string bad = good;
    bad[at] = char(~bad[at]);
    ScratchFile f(bad);
    CompressedFile c;
    ASSERT_EQ(openCompressed(f.handle, &c), 0);
    initCompressWork(*work);
    // A heap buffer of exactly one block, so any write past the block falls outside the
    // allocation.
    auto out = std::make_unique<uint8_t[]>(CompressBlockBytes);
    const int32_t r = decodeBlock(&c, work.get(), f.handle, 0, out.get());
    // A damaged stream may decode to wrong bytes or be refused, but no other result is allowed.
    EXPECT_TRUE(r == 0 || r == CompressBadBlock) << r;
    releaseCompressed(&c);
  }
}

std::string patterned(uint64_t bytes) {
  std::string data(bytes, '\0');
  for (uint64_t i = 0; i < bytes; ++i) data[i] = char(patternByte(i, 0));
  return data;
}

void writeFileBytes(const fs::path& path, const std::string& bytes) {
  // The temporary stream is flushed and closed at the end of the statement.
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

void writeCompressed(const fs::path& path, const std::string& data) {
  writeFileBytes(path, compressTable(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
}

TEST_F(TablebaseTest, CompressedFilesReadLikePlainOnes) {
  const fs::path a = folder("a");
  const int kqk = record("kqk");
  const uint64_t size = sizeOf(kqk, 0);
  writeCompressed(a / "kqk.nbw.emd", patterned(size));
  ASSERT_TRUE(registerDirectory(a.string().c_str(), kqk, 0));
  // One registered compressed file holds one decoder table.
  EXPECT_EQ(TBGetDecompressTableSize(), int32_t(CompressCodeEntries * sizeof(int16_t)));
  std::vector<char> memory(3 * TbCacheBlockBytes);
  for (const size_t cacheBytes : {size_t(0), memory.size()}) {
    // The file is read once with no cache memory, then through a three-block cache.
    initCache(cacheBytes ? memory.data() : nullptr, cacheBytes);
    // The step alternates between 1 and 997: 0, 1, 998, 999, 1996 and so on. Pairs of neighbouring
    // entries are read, spread over the whole file.
    for (uint64_t i = 0; i < size; i += i % 2 ? 997 : 1)
      ASSERT_EQ(readRawValue(kqk, 0, i), rawOfByte(patternByte(i, 0))) << i;
    EXPECT_EQ(readRawValue(kqk, 0, size - 1), rawOfByte(patternByte(size - 1, 0)));
  }
  initCache(nullptr, 0);  // the memory goes before the fixture forgets the files
  forgetAllFiles();
  // Forgetting the files frees their decoder tables.
  EXPECT_EQ(TBGetDecompressTableSize(), 0);
}

TEST_F(TablebaseTest, DamagedCompressedFilesCountAsAbsent) {
  const Verification on(true);
  const int kqk = record("kqk");
  const uint64_t size = sizeOf(kqk, 0);
  const std::string data = patterned(size);
  const std::string good = compressTable(reinterpret_cast<const uint8_t*>(data.data()), size);
  std::string badBanner = good, badBlock = good;
  // A bad banner is found when the file is opened at registration.
  badBanner[3] ^= 1;
  // Damage inside block 0 passes registration and is only seen when that block is read with
  // verification on.
  badBlock[get32(good, 64) + 40] ^= 1;  // in the first block
  const fs::path a = folder("a"), b = folder("b"), c = folder("c");
  std::ofstream(a / "kqk.nbw.emd", std::ios::binary).write(badBanner.data(), badBanner.size());
  // Data one byte short of the table's size makes a valid file of the wrong size.
  writeCompressed(b / "kqk.nbw.emd", patterned(size - 1));
  std::ofstream(c / "kqk.nbw.emd", std::ios::binary).write(badBlock.data(), badBlock.size());

  clearSkippedFiles();
  EXPECT_FALSE(registerDirectory(a.string().c_str(), kqk, 0));
  EXPECT_FALSE(registerDirectory(b.string().c_str(), kqk, 0));
  char skippedText[256];
  describeSkippedFiles(skippedText, sizeof skippedText);
  // The skipped-file report counts the wrong-size file and the unreadable one, each with its name.
  EXPECT_STREQ(skippedText,
               "1 file of wrong size skipped (kqk.nbw.emd); 1 unreadable file skipped "
               "(kqk.nbw.emd)");
  EXPECT_EQ(TBGetDecompressTableSize(), 0);

  ASSERT_TRUE(registerDirectory(c.string().c_str(), kqk, 0));
  initCache(nullptr, 0);
  // The failed block read gives TbEntryUnavailable, marks the side absent and frees its decoder
  // table.
  EXPECT_EQ(readRawValue(kqk, 0, 5), TbEntryUnavailable);
  EXPECT_FALSE(tbSidePresent(kqk, 0));
  EXPECT_EQ(TBGetDecompressTableSize(), 0);
}

}  // namespace

namespace {

// Generated tables, compressed: every file decodes to the plain bytes, and
// every entry read through the engine's cache (a small one, so blocks come
// and go and grow) equals the plain table's. QUENWALD_TB_RECORDS (names,
// or all3/all4) widens the set beyond the quick default.
std::vector<std::string> recordsToCompress() {
  // Names separated by whitespace. The word "all" followed by a digit stands for every record with
  // that many pieces, so "all3" adds each three-piece record.
  const char* wanted = std::getenv("QUENWALD_TB_RECORDS");
  std::istringstream words(wanted ? wanted : "kqk krk kbk knk kpk kqkr");
  std::vector<std::string> names;
  for (std::string word; words >> word;) {
    if (word.size() == 4 && word.compare(0, 3, "all") == 0) {
      for (int r = 1; r < TbRecordCount; ++r)
        if (tbRecord(r).pieceCount == word[3] - '0') names.push_back(tbRecord(r).name);
    } else {
      names.push_back(word);
    }
  }
  return names;
}

}  // namespace

TEST_F(TablebaseTest, GeneratedTablesProbeAlikeCompressed) {
  const fs::path packed = folder("packed");
  // Sixteen cache blocks, so larger tables evict blocks and read them back while every index is
  // probed.
  std::vector<char> memory(16 * TbCacheBlockBytes);
  initCache(memory.data(), memory.size());
  for (const std::string& name : recordsToCompress()) {
    SCOPED_TRACE(name);
    const int r = generatedRecord(name.c_str());
    ASSERT_GT(r, 0);
    // A symmetric record stores only one side.
    const int sides = tbRecord(r).flags & TbSymmetric ? 1 : 2;
    for (int side = 0; side < sides; ++side) {
      std::string plain(tbRecord(r).size[side], '\0');
      for (size_t i = 0; i < plain.size(); ++i) plain[i] = char(storedByte(r, side, i));
      const fs::path path = packed / (fileName(r, side) + ".emd");
      writeFileBytes(path,
                     compressTable(reinterpret_cast<const uint8_t*>(plain.data()), plain.size()));
      std::string decoded;
      // The file is first decoded whole and compared with the plain bytes; after that, every entry
      // is read through registration and the cache.
      ASSERT_TRUE(decompressFile(path.string(), decoded));
      ASSERT_TRUE(decoded == plain) << "side " << side;
      ASSERT_TRUE(registerDirectory(packed.string().c_str(), r, side));
      for (uint64_t i = 0; i < plain.size(); ++i)
        ASSERT_EQ(readRawValue(r, side, i), rawOfByte(int8_t(plain[i]))) << side << " " << i;
    }
  }
  initCache(nullptr, 0);
}
