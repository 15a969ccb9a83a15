/*
 * Builds polyglot book bytes by hand. For example, e2 to e4 packs as 4 | 3<<3 | 4<<6 | 1<<9 = 796,
 * and each entry is written high byte first.
 */
#include "polyglot_fixture.h"

uint16_t polyglotMove(const char* from, const char* to, int promotion) {
  return uint16_t((to[0] - 'a') | (to[1] - '1') << 3 | (from[0] - 'a') << 6 | (from[1] - '1') << 9 |
                  promotion << 12);
}

void putPolyglotEntry(std::string& out, uint64_t key, uint16_t move, uint16_t weight) {
  for (int i = 7; i >= 0; --i) out += char(key >> (8 * i));
  out += char(move >> 8), out += char(move & 0xFF);
  out += char(weight >> 8), out += char(weight & 0xFF);
  // The four zero bytes are the learn field, completing 8 key, 2 move and 2 weight bytes to 16.
  out += std::string(4, '\0');
}
