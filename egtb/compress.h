// Compressed table files (".emd"): a side table cut into blocks of 8192
// bytes, each compressed on its own so that one entry costs one block's
// decode. The layout is described at the top of compress.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int CompressBlockBits = 13;
constexpr int CompressBlockBytes = 1 << CompressBlockBits;
constexpr int CompressMaxSlots = 16;  // distance slots per file
constexpr int CompressMaxSymbols = 256 + 32 * CompressMaxSlots;
constexpr int CompressPrimaryEntries = 1 << 13;
// The primary table and room for the walk entries of the longest codes.
constexpr int CompressCodeEntries = CompressPrimaryEntries + 2 * CompressMaxSymbols;

// Failure codes, returned instead of 0.
enum : int32_t {
  CompressNoContext = 169735,
  CompressFirstReadFailed = 171778,
  CompressBadBanner = 172546,
  CompressBadSizes = 174854,  // block size or header length out of range
  CompressBadByte71 = 175622,
  CompressBadMagic = 176390,  // bytes 76-79
  CompressNoHeaderMemory = 177157,
  CompressHeaderReadFailed = 178437,
  CompressBadHeaderSum = 179974,
  CompressNoTableMemory = 183301,
  CompressNoCodeMemory = 185349,
  CompressBadCounts = 197894,  // block, symbol or slot counts do not fit
  CompressBadCode = 199686,    // the code lengths make no complete code
  CompressBadWork = 218631,
  CompressBadBlockNumber = 219399,
  CompressSeekFailed = 221954,
  CompressShortRead = 222466,
  CompressBadBlock = 222982,  // checksum mismatch or a stream that does not decode
};

constexpr uint32_t CompressFileValid = 1522308223u;
constexpr uint32_t CompressWorkValid = 0x79A3F29Du;

// What openCompressed keeps of a file; read-only once open.
struct CompressedFile {
  uint32_t valid;
  uint32_t blocks;
  uint32_t lastBlockBytes;  // decompressed size of the last block
  uint32_t largestBlock;    // largest compressed block in bytes
  uint32_t headerValue;     // bytes 72-75
  uint64_t decompressedBytes;
  uint64_t* offsets;                    // blocks + 1 file offsets
  uint32_t* blockSums;                  // per block: decoded sum, compressed sum; null unless
                                        // verifying
  int16_t* codes;                       // CompressCodeEntries decoder entries
  int32_t distances[CompressMaxSlots];  // negative offsets, one per slot
  int32_t slots;
};

// One decode in progress: its buffers, the block they hold and how far it
// is decoded, with the bit reader's place so that a request for a later
// byte of the same block goes on from there.
struct CompressWork {
  uint32_t valid;
  const CompressedFile* file;
  uint32_t block;    // held in `in` (and decoded up to `decoded`) when file is set
  uint32_t decoded;  // bytes of `out` ready
  uint32_t outBytes;
  uint32_t inBytes;
  uint32_t inAt;  // next unread byte of `in`
  int32_t count;  // bits in `bits`
  uint64_t bits;
  int64_t overrun;
  uint8_t in[CompressBlockBytes + 4];
  uint8_t out[CompressBlockBytes];
};

void initCompressWork(CompressWork& work);

// The checksum of the headers and blocks.
uint32_t compressChecksum(const uint8_t* bytes, size_t length, uint32_t start = 0);

// Block checksums are read and checked only while this is on (off at start).
void setBlockVerification(bool on);
bool blockVerification();

// Reads and checks the header of the file open as `handle` (platform/files).
int32_t openCompressed(int handle, CompressedFile* file);

// Decodes block `block` at least up to its byte `end` (the whole block
// when `end` is 0 or past it) into work->out, going on from an earlier
// partial decode of the same block; work->decoded then tells how many bytes
// are ready, and they are copied to `target` unless it is null. Nothing is
// allocated. With block verification on, blocks are decoded whole.
int32_t decodeBlock(const CompressedFile* file, CompressWork* work, int handle, uint32_t block,
                    uint8_t* target, uint32_t end = 0);

void releaseCompressed(CompressedFile* file);

// Bytes of decoder tables held by all open files.
int64_t compressTableBytes();

// The whole ".emd" file for `length` bytes at `data`; `progress`, when
// set, hears the share done in percent.
std::string compressTable(const uint8_t* data, size_t length,
                          void (*progress)(void* context, int percent) = nullptr,
                          void* context = nullptr);

// The decoded length of a compressed file, or -1 when its header is not
// sound or its length does not match it.
int64_t compressedFileLength(const std::string& path);

// Decodes a whole compressed file; false when it cannot be read or a block
// does not decode.
bool decompressFile(const std::string& path, std::string& bytes);
