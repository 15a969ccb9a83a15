// Table files made by hand for the tablebase tests: a scratch folder per
// test, tables filled with a known pattern or left empty (sparse) with a
// few bytes set, and positions given as piece lists.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

// The byte stored at `index` of a patterned table: every value from -126
// to 126, none of them the unreadable mark 127.
int8_t patternByte(uint64_t index, int shift);
// The raw value and the distance TBProbeList reports for a stored byte.
int32_t rawOfByte(int8_t b);
int32_t distanceOfByte(int8_t b);

// A table of `bytes` bytes filled with the pattern.
void writePatterned(const fs::path& path, uint64_t bytes, int shift);
// A table of `bytes` zero bytes (sparse on disk) with `pokes` written over.
void writeSparse(const fs::path& path, uint64_t bytes,
                 const std::vector<std::pair<uint64_t, std::string>>& pokes = {});

// 0 = a1 .. 63 = h8.
int square(const char* name);

// Counts and square groups as TBProbeList takes them, from "Kb6 Qc7 ka8"
// (capitals White, small letters Black).
struct Placement {
  int32_t counts[10] = {};
  int32_t white[24] = {};
  int32_t black[24] = {};
};
Placement placement(const char* pieces);
// The same from squares in a record's name order, its first side White.
Placement placementOf(int record, const uint8_t* squares);

// A position stored at or after `index` (by `step`) that reads back at its
// own index; false when none is found within a few hundred tries.
bool positionNear(int record, int side, uint64_t index, int64_t step, uint64_t& found,
                  uint8_t* squares);

uint64_t sizeOf(int record, int side);       // positions of a side table
std::string fileName(int record, int side);  // "kqk.nbw"

class TablebaseTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;  // releases every set-up, forgets every file

  // A folder under the scratch folder, created.
  fs::path folder(const std::string& name);
  // The record of that name; fails the test when unknown.
  int record(const char* name);

  fs::path root;
};
