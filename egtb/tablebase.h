// The tablebase interface: set-up from a directory list or the settings
// file, probes by piece lists, and the engine's own view of both.
#pragma once

#include <cstdint>

int32_t TBInit();
int32_t TBInitExtern(const char* directories, int32_t cacheKB);
int32_t TBExit();
int32_t TBMaxPiece();
int32_t TBHasEndgames(uint8_t* flags, int32_t n);
void TBNewGame();
int32_t TBGetDecompressTableSize();
// counts: white p n b r q, black p n b r q. Squares: six groups of four per
// side, group 0 the king, groups 1-5 pawns, knights, bishops, rooks,
// queens. sideToMove 0 White, 1 Black; epSquare the target or 0. Returns 1
// with the score stored, 0 when no table covers the position.
int32_t TBProbeList(const int32_t* counts, const int32_t* whiteSquares, const int32_t* blackSquares,
                    int32_t sideToMove, int32_t epSquare, int32_t* score);

// What the last set-up that did work found ("tablebases: found 3 tables,
// largest 4 pieces") and skipped ("tablebases: folder not found (/x); 1
// file of wrong size skipped (kqk.nbw)", "" when nothing), one line each,
// for the front end to print: this layer prints nothing itself.
const char* tbFoundSummary();
const char* tbSkippedSummary();
