// libFuzzer target: any bytes, cut into lines, through the command handler.
// Every input starts from the start position with the flags cleared.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "board/game.h"
#include "hash/hashtable.h"
#include "search/think.h"
#include "services/control.h"
#include "services/limits.h"
#include "services/pending.h"
#include "services/startup.h"
#include "services/words.h"
#include "uci/commands.h"
#include "uci/go_command.h"

// Hash sizes beyond this fail as on a small machine, which also drives the
// fallback paths; the fuzzer's own memory limit is never approached.
constexpr size_t FuzzHashBytesMax = size_t(64) << 20;

void* cappedAllocate(size_t bytes) {
  return bytes <= FuzzHashBytesMax ? std::calloc(1, bytes) : nullptr;
}

// A real "go" may search for ever (infinite, ponder, long movetime): its
// words are read like any other, then the search runs one ply.
bool runGo(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  Words words = splitWords(line);
  if (nextWord(words) != "go" || searchControl.searchState != SearchIdle) return false;
  parseGo(words, sideToMove());
  setLevel(LevelDepth, 1);
  timeControl.nodeLimit = 0;
  searchLimits.infinite = searchLimits.ponder = 0;
  engineSide = sideToMove();
  searchControl.searchState = SearchThinking;
  think(position);
  searchControl.searchState = SearchIdle;
  return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    hashAllocate = cappedAllocate;
    pendingCommandHandler = nullptr;  // the fuzzer's own input is not the engine's
    initEngine();
    return std::freopen("/dev/null", "w", stdout) != nullptr;  // answers are not checked
  }();
  (void)ready;
  searchControl = SearchControl{0, SearchIdle, 0, 0};
  chess960 = 0;
  executeLine("position startpos");

  std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start <= text.size()) {
    size_t feed = text.find('\n', start);
    if (feed == std::string::npos) feed = text.size();
    const std::string line = text.substr(start, feed - start);
    if (!runGo(line)) executeLine(line);
    start = feed + 1;
  }
  return 0;
}
