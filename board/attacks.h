// Primitives that keep the attack table equal to the board. They are the
// innermost code of make and unmake, hence inline.
#pragma once

#include <cassert>

#include "board/geometry.h"
#include "board/position.h"

inline void addAttacker(AttackEntry& e, int from, bool slider) {
  assert(e.count < AttackersMax);
  e.attackers[e.count++] = uint8_t(from);
  e.sliderCount += slider;
}

inline void removeAttacker(AttackEntry& e, int from, bool slider) {
  if (e.count == 1) {
    e.count = 0;
  } else {
    int i = 0;
    while (e.attackers[i] != from) ++i;
    assert(i < e.count);
    e.attackers[i] = e.attackers[--e.count];
  }
  e.sliderCount -= slider;
}

// Adds (add = true) or removes the attacks of `piece` standing on s.
template <bool add>
inline void updatePieceAttacks(Position& pos, int piece, int s) {
  AttackEntry* entries = pos.attacks[colorOf(piece)];
  if (!isSlider(piece)) {
    for (const uint8_t* t = geo.stepTargets[stepClassOf(piece)][s]; *t; ++t)
      add ? addAttacker(entries[*t], s, false) : removeAttacker(entries[*t], s, false);
    return;
  }
  const int r = rayClassOf(piece);
  for (int t = geo.rayNext[r][s][s]; t;) {
    add ? addAttacker(entries[t], s, true) : removeAttacker(entries[t], s, true);
    t = pos.board[t] ? geo.raySkip[r][s][t] : geo.rayNext[r][s][t];
  }
}

inline void addPieceAttacks(Position& pos, int piece, int s) { updatePieceAttacks<true>(pos, piece, s); }
inline void removePieceAttacks(Position& pos, int piece, int s) {
  updatePieceAttacks<false>(pos, piece, s);
}

// Square b became empty (extend = true) or occupied: the sliders attacking b
// now reach, or no longer reach, the squares beyond it up to the first
// occupied one.
template <bool extend>
inline void updateSlidersThrough(Position& pos, int b) {
  for (int c = 0; c < ColorNb; ++c) {
    AttackEntry& eb = pos.attacks[c][b];
    if (!eb.sliderCount) continue;
    for (int i = 0; i < eb.count; ++i) {
      int a = eb.attackers[i];
      if (!isSlider(pos.board[a])) continue;
      for (const uint8_t* t = geo.beyond[b][a]; *t; ++t) {
        extend ? addAttacker(pos.attacks[c][*t], a, true)
               : removeAttacker(pos.attacks[c][*t], a, true);
        if (pos.board[*t]) break;
      }
    }
  }
}

inline void extendSlidersThrough(Position& pos, int b) { updateSlidersThrough<true>(pos, b); }
inline void cutSlidersThrough(Position& pos, int b) { updateSlidersThrough<false>(pos, b); }
