// Primitives that keep the attack table equal to the board. They are the
// innermost code of make and unmake, hence inline, and forced so: clang kept
// the larger ones out of line, and perft 6 ran 13 % faster once they were in.
//
// The order of each attacker list is observable (captures are generated in
// it), so every entry must see the same appends and swap-removals in the same
// order whatever the walk looks like. Within one pass no entry is touched
// twice, which leaves the order of squares inside a pass free.
#pragma once

#include <bit>
#include <cassert>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "board/geometry.h"
#include "board/position.h"

[[gnu::always_inline]] inline void addAttacker(AttackEntry& e, int from, bool slider) {
  assert(e.count < AttackersMax);
  e.attackers[e.count++] = uint8_t(from);
  e.sliderCount += slider;
}

// Where `from` stands in e's list. Bytes past the count are stale and may
// repeat it, but only after the live copy, so the first match is the one.
[[gnu::always_inline]] inline int attackerIndex(const AttackEntry& e, int from) {
#ifdef __SSE2__
  __m128i list;
  std::memcpy(&list, e.attackers, sizeof list);
  const unsigned hits =
      unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(list, _mm_set1_epi8(char(from)))));
  assert(hits && __builtin_ctz(hits) < e.count);
  return __builtin_ctz(hits);
#else
  int i = 0;
  while (e.attackers[i] != from) ++i;
  assert(i < e.count);
  return i;
#endif
}

[[gnu::always_inline]] inline void removeAttacker(AttackEntry& e, int from, bool slider) {
  const int i = attackerIndex(e, from);  // before the count drops
  e.attackers[i] = e.attackers[--e.count];
  e.sliderCount -= slider;
}

template <bool add>
[[gnu::always_inline]] inline void updateAttacker(AttackEntry& e, int from, bool slider) {
  add ? addAttacker(e, from, slider) : removeAttacker(e, from, slider);
}

template <bool add>
[[gnu::always_inline]] inline void updateAttackerSet(AttackEntry* entries, uint64_t squares, int from, bool slider) {
  for (; squares; squares &= squares - 1)
    updateAttacker<add>(entries[std::countr_zero(squares) + 1], from, slider);
}

// Adds (add = true) or removes the attacks of `piece` standing on s.
template <bool add>
[[gnu::always_inline]] inline void updatePieceAttacks(Position& pos, int piece, int s) {
  AttackEntry* entries = pos.attacks[colorOf(piece)];
  if (!isSlider(piece)) {
    for (const uint8_t* t = geo.stepTargets[stepClassOf(piece)][s]; *t; ++t)
      updateAttacker<add>(entries[*t], s, false);
    return;
  }
  updateAttackerSet<add>(entries, sliderReach(kindOf(piece), s, pos.occupied), s, true);
}

[[gnu::always_inline]] inline void addPieceAttacks(Position& pos, int piece, int s) { updatePieceAttacks<true>(pos, piece, s); }
[[gnu::always_inline]] inline void removePieceAttacks(Position& pos, int piece, int s) {
  updatePieceAttacks<false>(pos, piece, s);
}

// Square b became empty (extend = true) or occupied: the sliders attacking b
// now reach, or no longer reach, the squares beyond it up to the first
// occupied one.
template <bool extend>
[[gnu::always_inline]] inline void updateSlidersThrough(Position& pos, int b) {
  for (int c = 0; c < ColorNb; ++c) {
    const AttackEntry& eb = pos.attacks[c][b];
    AttackEntry* entries = pos.attacks[c];
    // The walks below never touch b's own entry.
    for (int i = 0, sliders = eb.sliderCount; sliders && i < eb.count; ++i) {
      const int a = eb.attackers[i];
      if (!isSlider(pos.board[a])) continue;
      --sliders;
      const int d = geo.directionOfStep[geo.lineInfo[a][b] + 9];
      updateAttackerSet<extend>(entries, rayReach(d, b, pos.occupied), a, true);
    }
  }
}

[[gnu::always_inline]] inline void extendSlidersThrough(Position& pos, int b) { updateSlidersThrough<true>(pos, b); }
[[gnu::always_inline]] inline void cutSlidersThrough(Position& pos, int b) { updateSlidersThrough<false>(pos, b); }
