// Fuzz target for the compressed table reader: whatever a ".emd" file
// holds, opening it and decoding every block (first part of the way, then
// the rest) must hold up, checksums off (so that damaged streams reach the
// decoder) and on.
//
// Input: the file. The seed is a real compressed table.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "egtb/compress.h"
#include "platform/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/quenwald-fuzz-compressed-" + std::to_string(getpid());
  static CompressWork work;
  static uint8_t target[CompressBlockBytes];
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  const int handle = openForReading(path.c_str());
  if (handle < 0) return 0;
  for (bool verify : {false, true}) {
    setBlockVerification(verify);
    CompressedFile file{};
    if (openCompressed(handle, &file) != 0) continue;
    initCompressWork(work);
    for (uint32_t b = 0; b < file.blocks && b < 64; ++b) {
      const uint32_t part = uint32_t(size ? data[b % size] : 0) * 32 + 1;
      if (decodeBlock(&file, &work, handle, b, nullptr, part) == 0)
        decodeBlock(&file, &work, handle, b, target);
    }
    releaseCompressed(&file);
  }
  setBlockVerification(false);
  closeHandle(handle);
  std::remove(path.c_str());
  return 0;
}
