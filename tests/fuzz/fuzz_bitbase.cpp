// Fuzz target for the bitbase reader: whatever a ".tbe" file holds, the
// header check, the loader and probes of the loaded data must hold up, and
// a probe answers -1, 0, 1 or 2.
//
// Input: the file. Its checksum is checked as given, then put right so
// that the loader reads the entries. The seeds are small sound files.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "egtb/bitbase/bbload.h"
#include "egtb/bitbase/datasets.h"
#include "egtb/bitbase/tbefile.h"

namespace {

void writeFile(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

void check(int32_t answer) {
  if (answer < -1 || answer > 2) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/quenwald-fuzz-bitbase-" + std::to_string(getpid()) + ".tbe";
  std::string bytes(reinterpret_cast<const char*>(data), size);
  writeFile(path, bytes);
  const int32_t cond = GetChecksumCond(path.c_str());
  if (cond < 0 || cond > 3) std::abort();
  if (bytes.size() >= TbeHeaderBytes) {
    const uint32_t sum = tbeChecksum(data + TbeHeaderBytes, size - TbeHeaderBytes);
    for (int i = 0; i < 4; ++i) bytes[8 + i] = char(uint8_t(sum >> (8 * i)));
    writeFile(path, bytes);
  }
  loadBitbaseSet(path.c_str(), nullptr, nullptr);

  // Fixed positions of the common endings, then squares and codes taken
  // from the input.
  check(Probe3(4, 60, 1, 0, BbWhiteRook, 0));
  check(Probe3(4, 60, 0, 0, BbBlackQueen, 27));
  check(Probe3(12, 44, 1, 0, BbWhitePawn, 20));
  check(Probe4(4, 60, 1, 43, BbWhitePawn, 36, BbBlackPawn, 35));
  check(Probe4(4, 60, 0, 19, BbWhitePawn, 27, BbBlackPawn, 28));
  check(Probe4(0, 63, 1, 0, BbWhiteQueen, 9, BbBlackRook, 50));
  check(Probe5(0, 63, 0, 0, BbWhiteRook, 9, BbWhitePawn, 20, BbBlackRook, 50));
  for (size_t i = 0; i + 8 <= size && i < 64; i += 8) {
    const uint8_t* d = data + i;
    check(Probe6(d[0] & 63, d[1] & 63, d[2] & 1, d[3] & 63, d[4] % 13, d[5] & 63, d[6] % 13,
                 d[7] & 63, BbBlackRook, d[0] >> 2, 0, 0));
  }
  UnloadAll();
  std::remove(path.c_str());
  return 0;
}
