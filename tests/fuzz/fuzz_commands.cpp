// libFuzzer target: any bytes, cut into lines, through the command handler.
// Every input starts from the start position with the flags cleared.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "board/game.h"
#include "frontend/commands.h"
#include "frontend/control.h"
#include "frontend/engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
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
    executeLine(text.substr(start, feed - start));
    start = feed + 1;
  }
  return 0;
}
