// Tiny books in the public polyglot format, made byte by byte for tests.
#pragma once

#include <cstdint>
#include <string>

// The move word: to file and rank, from file and rank, promotion (1 knight
// .. 4 queen). Castling is written as the king taking its rook.
uint16_t polyglotMove(const char* from, const char* to, int promotion = 0);
// Appends one 16-byte big-endian entry (learn field 0).
void putPolyglotEntry(std::string& out, uint64_t key, uint16_t move, uint16_t weight);

// Public keys of the format's test positions.
constexpr uint64_t PolyglotStartKey = 0x463b96181691fc9cull;
constexpr uint64_t PolyglotAfterE4Key = 0x823c9b50fd114196ull;
