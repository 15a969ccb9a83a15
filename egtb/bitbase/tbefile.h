// The bytes of a bitbase file: a magic word, a version, a checksum over the
// rest, then named segments until the end. Numbers are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "egtb/bitbase/segment.h"

constexpr uint32_t TbeMagic = 0xB17BA5E5;
constexpr uint32_t TbeVersion = 1;
constexpr size_t TbeHeaderBytes = 12;  // magic, version, checksum
constexpr uint8_t TbeNameMask = 0x2F;  // names are stored XOR this
constexpr size_t TbeNameMax = 255;     // the length is one byte
constexpr uint32_t TbeLevelsMax = 32;  // one level per index bit

// What a file check finds.
enum TbeCondition : int32_t {
  TbeSound = 0,
  TbeUnreadable = 1,  // cannot be opened, or not version 1
  TbeBadMagic = 2,
  TbeBadChecksum = 3,
};

struct TbeEntry {
  std::string name;  // "kqkr.wtm0w": material, ".", descriptor
  BitbaseSegment segment;
};

// XOR of `size` bytes read as 32-bit little-endian words, a last partial
// word padded with zeros.
uint32_t tbeChecksum(const uint8_t* bytes, size_t size);

// A whole file holding `entries` in order, checksum filled in. Empty when
// a name is empty or longer than TbeNameMax.
std::string tbeFileBytes(const std::vector<TbeEntry>& entries);

// Magic, version and checksum of a file's bytes.
TbeCondition tbeCondition(const uint8_t* bytes, size_t size);

// Every entry of a file's bytes (magic and version checked, checksum not).
// False, with `entries` emptied, when the bytes end inside an entry or hold
// a count no file can hold: nothing of such a file is used. Segments come
// out as stored; whether their diagrams are sound is the caller's check.
bool parseTbeBytes(const uint8_t* bytes, size_t size, std::vector<TbeEntry>& entries);
