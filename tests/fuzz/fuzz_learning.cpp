// Fuzz target for the learning file reader: whatever bytes the file holds,
// loading it into the table, listing it and the start-up trim must hold up.
//
// Input: the file. Bytes 20-23 of the first record double as the settings
// signature loaded under, so that records can pass the filter.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "board/game.h"
#include "board/setup.h"
#include "book/learning.h"
#include "eval/prepare.h"
#include "hash/hashtable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/quenwald-fuzz-learning-" + std::to_string(getpid());
  static bool ready = [] {
    setStartPosition();
    newGame();
    return initHashTables();
  }();
  if (!ready) return 0;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  uint32_t signature = 0;
  if (size >= 24) signature = data[20] | data[21] << 8 | data[22] << 16 | uint32_t(data[23]) << 24;
  loadSearchBoard(position);
  PlyState& root = prepareRoot(position);
  loadLearning(position, root, LearnSettings{signature, size % 2 == 1, 0}, path);
  for (const LearnRecord& r : readLearnRecords(path))
    if (!plausibleLearnRecord(r)) std::abort();
  trimLearningFile(path);
  std::remove(path.c_str());
  return 0;
}
