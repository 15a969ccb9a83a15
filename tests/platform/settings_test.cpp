// The settings-file reader: sections, names in any case, comments, blanks,
// values cut to the caller's buffer, and numbers.
#include "platform/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Lines end in CR LF. The section header is padded and in another case, one key is commented out
// with '#', the quoted path has spaces around its name and '=', Bad is not a plain number, Empty
// has no value, and Extra belongs to another section.
const char* const Text =
    "\xEF\xBB\xBF; saved by an editor that marks its files\r\n"
    "[Engine]\r\n"
    "Path=/engine/only\r\n"
    "  [ tablebase ]  \r\n"
    "# CacheSizeKB=1\r\n"
    "  PATH  =  \"C:\\Tables\\six;D:\\five\"  \r\n"
    "CacheSizeKB = 4096\r\n"
    "Bad = 12kb\r\n"
    "Empty =\r\n"
    "[Other]\r\n"
    "Extra=1\r\n";

TEST(Settings, ValuesByCaseFreeNamesInTheirSection) {
  const fs::path file =
      fs::path(::testing::TempDir()) / ("quenwald_settings_" + std::to_string(::getpid()) + ".ini");
  // Written in binary so the CR LF endings reach the file unchanged.
  std::ofstream(file, std::ios::binary) << Text;
  const std::string path = file.string();
  const struct {
    const char* section;
    const char* key;
    size_t size;
    bool found;
    const char* value;
  } cases[] = {
      {"Tablebase", "Path", 64, true, "C:\\Tables\\six;D:\\five"},
      {"TABLEBASE", "path", 8, true, "C:\\Tabl"},  // cut to the buffer
      {"Engine", "Path", 64, true, "/engine/only"},
      {"Tablebase", "Empty", 64, true, ""},
      {"Tablebase", "Extra", 64, false, ""},
      {"Missing", "Path", 64, false, ""},
  };
  // The buffer starts as "junk", so each case that finds nothing must still leave an empty string;
  // a size of 8 keeps 7 characters and the terminator.
  for (const auto& c : cases) {
    char out[64] = "junk";
    EXPECT_EQ(readSetting(path.c_str(), c.section, c.key, out, c.size), c.found) << c.key;
    EXPECT_STREQ(out, c.value) << c.section << " " << c.key;
  }

  int64_t n = -1;
  EXPECT_TRUE(readSettingNumber(path.c_str(), "Tablebase", "CacheSizeKB", n));
  EXPECT_EQ(n, 4096);
  // "12kb" has trailing letters and Empty has no digits, so both are refused as numbers.
  EXPECT_FALSE(readSettingNumber(path.c_str(), "Tablebase", "Bad", n));
  EXPECT_FALSE(readSettingNumber(path.c_str(), "Tablebase", "Empty", n));
  char out[8];
  // A file that does not exist counts as not found.
  EXPECT_FALSE(readSetting((path + ".none").c_str(), "Tablebase", "Path", out, sizeof out));
  fs::remove(file);
}

}  // namespace
