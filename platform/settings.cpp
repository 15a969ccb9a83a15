/*
 * Reads single values from INI-style settings files. Each call opens the file and scans it line by
 * line for the first matching key inside a matching section, so nothing is cached and every lookup
 * rereads the file. readSetting copies the raw text out, cut to the buffer, and readSettingNumber
 * parses it as a signed decimal integer.
 */
#include "platform/settings.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// Strips isspace characters from both ends; an all-blank line becomes empty.
std::string trimmed(const std::string& s) {
  size_t begin = 0, end = s.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(s[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(s[end - 1]))) --end;
  return s.substr(begin, end - begin);
}

// Case-insensitive equality of whole names; names of different lengths never match.
bool sameName(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The raw value of the key, quotes around it removed.
bool findValue(const char* path, const char* section, const char* key, std::string& value) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  bool inSection = false, first = true;
  while (std::getline(in, line)) {
    // Files saved by Windows editors may start with a byte-order mark.
    if (first && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    first = false;
    const std::string t = trimmed(line);
    if (t.empty() || t[0] == ';' || t[0] == '#') continue;
    if (t[0] == '[') {
      const size_t close = t.find(']');
      // A header without ']' leaves the following lines outside any section until the next valid
      // header; text after ']' is ignored.
      inSection = close != std::string::npos && sameName(trimmed(t.substr(1, close - 1)), section);
      continue;
    }
    const size_t eq = t.find('=');
    // The first '=' splits name from value, so a value may itself contain '='.
    if (!inSection || eq == std::string::npos || !sameName(trimmed(t.substr(0, eq)), key)) continue;
    value = trimmed(t.substr(eq + 1));
    // Only a pair of quotes around the whole value is removed; a single quote character stays.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    return true;
  }
  return false;
}

}  // namespace

bool readSetting(const char* path, const char* section, const char* key, char* out, size_t size) {
  out[0] = '\0';
  std::string value;
  if (!findValue(path, section, key, value)) return false;
  const size_t n = value.size() < size - 1 ? value.size() : size - 1;
  std::memcpy(out, value.data(), n);
  out[n] = '\0';
  return true;
}

bool readSettingNumber(const char* path, const char* section, const char* key, int64_t& value) {
  std::string text;
  if (!findValue(path, section, key, text) || text.empty()) return false;
  size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
  // A bare sign fails, and so do more than 18 digits, which keeps v within int64_t since 18 nines
  // still fit.
  if (i == text.size() || text.size() - i > 18) return false;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    v = v * 10 + (text[i] - '0');
  }
  value = text[0] == '-' ? -v : v;
  return true;
}
