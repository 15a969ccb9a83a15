import { test } from 'node:test';
import assert from 'node:assert/strict';
import { moveNote } from './game.mjs';

test('a move note reads as GUIs write it, from the mover\'s side', () => {
  const cases = [
    [{ score: { cp: 35 }, depth: 12, elapsedMs: 210 }, '+0.35/12 0.21s'],
    [{ score: { cp: -7 }, depth: 3, elapsedMs: 4 }, '-0.07/3 0.00s'],
    [{ score: { cp: 0 }, depth: 1, elapsedMs: 1000 }, '+0.00/1 1.00s'],
    [{ score: { mate: 5 }, depth: 20, elapsedMs: 50 }, '+M5/20 0.05s'],
    [{ score: { mate: -2 }, depth: 9, elapsedMs: 50 }, '-M2/9 0.05s'],
    // An engine that sends no info line still gets its time.
    [{ score: null, depth: null, elapsedMs: 1234 }, '1.23s'],
  ];
  for (const [r, want] of cases) assert.equal(moveNote(r), want);
});
