import { test } from 'node:test';
import assert from 'node:assert/strict';
import { noteScore, phase, turningPoint } from './losses.mjs';

test('a move comment gives the mover\'s score', () => {
  const cases = [['+0.35/12 0.21s', 35], ['-1.50/9 0.10s', -150], ['+M3/20 0.05s', 10000],
    ['-M1/5 0.01s', -10000], ['0.20s', null], [undefined, null]];
  for (const [comment, want] of cases) assert.equal(noteScore(comment), want, comment);
});

test('phase by move number and the pieces left', () => {
  const side = (w, b) => ({ w: { pieces: w, pawns: 8 }, b: { pieces: b, pawns: 8 } });
  const cases = [[15, side(31, 31), 'opening'], [16, side(31, 31), 'middlegame'],
    [16, side(13, 13), 'ending'], [40, side(14, 13), 'middlegame'], [10, side(5, 5), 'opening']];
  for (const [move, s, want] of cases) assert.equal(phase(move, s), want, `${move} ${JSON.stringify(s)}`);
});

// The loser is Black; White's own scores are 0.20, 0.60, 0.30 and mate.
const scholar = `[Event "match"]
[White "them"]
[Black "us"]
[Result "1-0"]

1. e4 {+0.20/5 0.10s} e5 {-0.10/5 0.10s} 2. Qh5 {+0.60/5 0.10s} Nc6 {-0.20/5 0.10s}
3. Bc4 {+0.30/5 0.10s} Nf6 {-0.40/5 0.10s} 4. Qxf7# {+M1/1 0.01s} 1-0
`;

test('the turning point is where the winner\'s score stops dipping below the threshold', () => {
  const cases = [
    { threshold: 25, want: { turningPly: 2, moveNumber: 2, phase: 'opening', balance: 0, lag: 3 } },
    // The dip to 0.30 after 0.60 moves the turn to the mate; the loser never
    // scores itself at -0.50 or worse.
    { threshold: 50, want: { turningPly: 6, moveNumber: 4, phase: 'opening', balance: -1, lag: null } },
    { threshold: 20000, want: null },
  ];
  for (const { threshold, want } of cases) assert.deepEqual(turningPoint(scholar, 'us', threshold), want, `threshold ${threshold}`);
});

// From a set-up position the move numbers are the game's own: White's
// 20th move is a middlegame move though it is the game's first ply.
test('move numbers follow a set-up position', () => {
  const pgn = `[Event "match"]
[White "them"]
[Black "us"]
[Result "1-0"]
[SetUp "1"]
[FEN "r3k2r/ppp2ppp/2n5/3q4/3Q4/2N5/PPP2PPP/R3K2R w KQkq - 0 20"]

20. Qxd5 {+9.00/5 0.10s} Ke7 {-9.00/5 0.10s} 21. Qxf7+ {+M5/5 0.10s} 1-0
`;
  assert.deepEqual(turningPoint(pgn, 'us', 150),
    { turningPly: 0, moveNumber: 20, phase: 'middlegame', balance: -9, lag: 1 });
});

