// Fuzz target for the tablebase readers: the settings file and the table
// files. Whatever they hold, set-up and probes must hold up, and a probe
// answers either "not covered" or a distance a 1-byte table can store.
//
// Input: the settings file's text up to the first zero byte, then the bytes
// of the kqk tables. An odd last byte makes the tables exactly as long as
// they should be (the bytes repeated), so that probes reach the entries.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "egtb/tablebase.h"
#include "egtb/tbindex.h"
#include "egtb/tbrecords.h"

namespace {

void writeFile(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

std::vector<uint8_t> tableBytes(const uint8_t* data, size_t size, uint64_t length, bool exact) {
  if (!exact) return {data, data + size};
  std::vector<uint8_t> out(length);
  for (uint64_t i = 0; i < length && size; ++i) out[i] = data[i % size];
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = [] {
    const std::string f = "/tmp/quenwald-fuzz-tablebase-" + std::to_string(getpid());
    std::filesystem::create_directories(f);
    return f;
  }();
  // TBInit reads the settings file from the working folder; the fuzzer's
  // own paths may be relative, so the folder is left again at once.
  static const std::string home = std::filesystem::current_path().string();
  const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  const size_t iniSize = zero ? size_t(zero - data) : size;
  writeFile(folder + "/Dravinel.ini", data, iniSize);
  if (chdir(folder.c_str()) != 0) std::abort();
  TBInit();
  if (chdir(home.c_str()) != 0) std::abort();
  TBExit();
  std::remove((folder + "/Dravinel.ini").c_str());

  const uint8_t* table = zero ? zero + 1 : data + size;
  const size_t tableSize = size_t(data + size - table);
  initTbRecords();
  initTbIndex();
  const TbRecord& kqk = tbRecord(tbRecordByName("kqk"));
  const bool exact = size > 0 && (data[size - 1] & 1);
  for (int side = 0; side < 2; ++side) {
    const std::vector<uint8_t> bytes = tableBytes(table, tableSize, kqk.size[side], exact);
    writeFile(folder + (side ? "/kqk.nbb" : "/kqk.nbw"), bytes.data(), bytes.size());
  }
  TBInitExtern(folder.c_str(), 0);
  const int32_t counts[10] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
  for (size_t i = 0; i + 3 < tableSize && i < 96; i += 3) {
    int32_t white[24] = {}, black[24] = {};
    white[0] = table[i] & 63, white[20] = table[i + 1] & 63, black[0] = table[i + 2] & 63;
    int32_t score = 0;
    if (TBProbeList(counts, white, black, table[i + 3] & 1, 0, &score) &&
        (score < -127 || score > 127))
      std::abort();
  }
  TBExit();
  std::remove((folder + "/kqk.nbw").c_str());
  std::remove((folder + "/kqk.nbb").c_str());
  return 0;
}
