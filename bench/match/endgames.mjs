// Writes a set of endgame starting positions (one FEN per line) for
// matches that test the bitbases: random legal placements, the side to
// move not in check and without a capture, pawns on their 2nd to 5th rank.
// A fixed seed makes the set repeatable. By default 4- and 5-piece
// materials, which the bitbases cover from the first move; with "six", 6-
// and 7-piece materials that trade down into covered ones, where the
// search meets the bitbases below the root.
//
//   node bench/match/endgames.mjs > bench/endgames.txt
//   node bench/match/endgames.mjs six > bench/endgames6.txt
import { Chess } from 'chess.js';

// Material (White's pieces, Black's pieces) and how many positions of it.
const sets = process.argv[2] === 'six' ? [
  ['KRPP', 'KR', 10], ['KRP', 'KRP', 10], ['KBPP', 'KB', 8], ['KBP', 'KBP', 8],
  ['KRPP', 'KRP', 6], ['KRP', 'KBP', 4], ['KPP', 'KP', 4],
] : [
  ['KRP', 'KR', 12], ['KBP', 'KB', 8], ['KRP', 'KB', 4],
  ['KP', 'KP', 6], ['KR', 'KP', 5], ['KQ', 'KP', 3], ['KR', 'KB', 3],
  ['KR', 'KN', 3], ['KPP', 'K', 3], ['KBP', 'K', 3],
];

let state = 20261213;
const random = (n) => {
  state = (state * 1103515245 + 12345) % 2147483648;
  return Math.floor((state / 2147483648) * n);
};

const fileOf = (sq) => 'abcdefgh'[sq % 8];
const name = (sq) => fileOf(sq) + (Math.floor(sq / 8) + 1);

function place(white, black, whiteToMove) {
  for (;;) {
    const chess = new Chess();
    chess.clear();
    const used = new Set();
    let ok = true;
    for (const [pieces, colour] of [[white, 'w'], [black, 'b']]) {
      for (const p of pieces) {
        let sq;
        for (let tries = 0; tries < 100; ++tries) {
          sq = random(64);
          const rank = Math.floor(sq / 8);
          if (used.has(sq)) continue;
          // Pawns not yet far advanced, so that the ending is still to play.
          if (p === 'P' && (colour === 'w' ? rank < 1 || rank > 4 : rank > 6 || rank < 3)) continue;
          break;
        }
        used.add(sq);
        ok = ok && chess.put({ type: p.toLowerCase(), color: colour }, name(sq));
      }
    }
    if (!ok) continue;
    const fen = chess.fen().replace(' w ', whiteToMove ? ' w ' : ' b ');
    let game;
    try {
      game = new Chess(fen);
    } catch {
      continue;
    }
    if (game.inCheck() || game.isGameOver()) continue;
    if (game.moves({ verbose: true }).some((m) => m.captured)) continue;
    // The other side must not be in check either (the FEN would be illegal).
    const other = new Chess(fen.replace(whiteToMove ? ' w ' : ' b ', whiteToMove ? ' b ' : ' w '));
    if (other.inCheck()) continue;
    return fen;
  }
}

const lines = [];
for (const [white, black, count] of sets)
  for (let i = 0; i < count; ++i) lines.push(place(white, black, i % 2 === 0));
console.log(lines.join('\n'));
