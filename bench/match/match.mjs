#!/usr/bin/env node
// Plays two UCI engines against each other, under base plus increment
// (--tc 10+0.1) or a repeating session clock (40 moves in 60 seconds, the
// control a "movestogo" engine must budget for). chess.js referees; every
// opening is played twice with colours swapped. With --sprt the match stops
// once a sequential test over the pair scores of each opening decides.
import { appendFileSync, readFileSync, writeFileSync } from 'node:fs';
import { parseArgs } from 'node:util';
import { Chess } from 'chess.js';
import { legalMove, playGame } from './game.mjs';
import { bounds, eloOfScore, llr, pairElo, PairTracker, verdict } from './sprt.mjs';
import { UciEngine } from './uci_engine.mjs';

const USAGE = `usage: node match.mjs --e1 CMD --e2 CMD [options]
  --opt1 NAME=VALUE, --opt2 NAME=VALUE   engine options (repeatable)
  --ponder1, --ponder2   let that engine ponder
  --games N              games to play (default 10; with --sprt the most
                         to play, default 100000)
  --tc BASE+INC          base seconds plus increment per move, e.g. 10+0.1
  --moves N --time S     N moves in S seconds per session (default 40 in 60)
  --inc S                increment per move in seconds (default 0)
  --openings FILE        one opening per line: UCI or SAN moves, or a FEN
  --seed N               shuffles the openings reproducibly
  --resign CP,MOVES      adjudicate a loss both engines agree on
  --draw MOVE,CP,MOVES   adjudicate a draw from move MOVE on
  --concurrency K        games at once (default 1)
  --margin MS            lateness tolerated before a time loss (default 100)
  --sprt ELO0,ELO1       stop when a sequential test over game pairs accepts
                         ELO0 (H0) or ELO1 (H1); alpha = beta = 0.05
  --pgn FILE, --log FILE, --json FILE`;

const { values: a } = parseArgs({
  options: {
    e1: { type: 'string' }, e2: { type: 'string' },
    opt1: { type: 'string', multiple: true, default: [] }, opt2: { type: 'string', multiple: true, default: [] },
    ponder1: { type: 'boolean', default: false }, ponder2: { type: 'boolean', default: false },
    games: { type: 'string' }, tc: { type: 'string' }, moves: { type: 'string', default: '40' },
    time: { type: 'string', default: '60' }, inc: { type: 'string', default: '0' },
    openings: { type: 'string' }, seed: { type: 'string', default: '1' },
    resign: { type: 'string' }, draw: { type: 'string' },
    concurrency: { type: 'string', default: '1' }, margin: { type: 'string', default: '100' },
    pgn: { type: 'string' }, log: { type: 'string' }, json: { type: 'string' },
    sprt: { type: 'string' },
    help: { type: 'boolean', default: false },
  },
});
const usage = (why) => {
  if (why) console.error(why);
  console.error(USAGE);
  process.exit(2);
};
if (a.help) usage();
if (!a.e1 || !a.e2) usage('--e1 and --e2 are required');
const num = (text, name, min) => {
  const v = Number(text);
  if (!Number.isFinite(v) || v < min) usage(`--${name} needs a number >= ${min}`);
  return v;
};
const numbers = (text, name, count) => {
  const v = (text ?? '').split(',').map(Number);
  if (v.length !== count || v.some((x) => !Number.isFinite(x))) usage(`--${name} needs ${count} numbers`);
  return v;
};
const options = (list) => list.map((o) => {
  const i = o.indexOf('=');
  if (i <= 0) usage(`option "${o}" is not NAME=VALUE`);
  return [o.slice(0, i), o.slice(i + 1)];
});

let sprt = null;
if (a.sprt) {
  const [elo0, elo1] = numbers(a.sprt, 'sprt', 2);
  if (elo1 <= elo0) usage('--sprt needs ELO0 below ELO1');
  // decided: the verdict and the LLR when it was reached, fixed from then on.
  sprt = { elo0, elo1, alpha: 0.05, beta: 0.05, decided: null };
  Object.assign(sprt, bounds(sprt.alpha, sprt.beta));
}
const games = Math.floor(num(a.games ?? (sprt ? '100000' : '10'), 'games', 1));
const clock = {
  moves: Math.floor(num(a.moves, 'moves', 1)),
  timeMs: Math.round(num(a.time, 'time', 0.001) * 1000),
  incMs: Math.round(num(a.inc, 'inc', 0) * 1000),
  marginMs: num(a.margin, 'margin', 0),
};
if (a.tc) {
  const m = /^(\d+(?:\.\d+)?)\+(\d+(?:\.\d+)?)$/.exec(a.tc);
  if (!m || Number(m[1]) <= 0) usage('--tc needs BASE+INC in seconds, e.g. 10+0.1');
  Object.assign(clock, { moves: 0, timeMs: Math.round(Number(m[1]) * 1000), incMs: Math.round(Number(m[2]) * 1000) });
}
const adjudication = {};
if (a.resign) {
  const [score, moves] = numbers(a.resign, 'resign', 2);
  adjudication.resign = { score, moves };
}
if (a.draw) {
  const [from, score, moves] = numbers(a.draw, 'draw', 3);
  adjudication.draw = { from, score, moves };
}
const hardLimitMs = 5000;
// PGN's TimeControl field and the summary's clock.
const tcText = clock.moves ? `${clock.moves}/${clock.timeMs / 1000}` : `${clock.timeMs / 1000}+${clock.incMs / 1000}`;
const clockWords = clock.moves ? `${clock.moves} moves in ${clock.timeMs / 1000} s` : tcText;
const label = (cmd) => cmd.trim().split(/\s+/)[0].split('/').pop();
const names = { e1: label(a.e1), e2: label(a.e2) };
if (names.e1 === names.e2) names.e2 += '-2';
const ponders = { e1: a.ponder1, e2: a.ponder2 };
const log = a.log ? (line) => appendFileSync(a.log, `${Date.now()} ${line}\n`) : null;

// Openings: each line is checked move by move so a bad line is reported.
function readOpenings(file) {
  if (!file) return [{ fen: null, moves: [] }];
  const out = [];
  for (const raw of readFileSync(file, 'utf8').split('\n')) {
    const line = raw.trim();
    if (!line || line.startsWith('#')) continue;
    if (line.includes('/')) {
      out.push({ fen: new Chess(line).fen(), moves: [] });
      continue;
    }
    const chess = new Chess();
    const moves = line.split(/\s+/).map((word) => {
      const mv = legalMove(chess, word) ?? chess.moves({ verbose: true }).find((m) => m.san === word.replace(/[+#!?]+$/, '') || m.san === word);
      if (!mv) usage(`opening "${line}": ${word} is not legal`);
      return chess.move(mv).lan;
    });
    out.push({ fen: null, moves });
  }
  if (!out.length) usage(`no openings in ${file}`);
  return out;
}

function shuffle(items, seed) {
  let s = seed >>> 0 || 1;
  const next = () => {
    s ^= s << 13; s >>>= 0;
    s ^= s >>> 17;
    s ^= s << 5; s >>>= 0;
    return s;
  };
  const out = [...items];
  for (let i = out.length - 1; i > 0; i--) {
    const j = next() % (i + 1);
    [out[i], out[j]] = [out[j], out[i]];
  }
  return out;
}

const openings = shuffle(readOpenings(a.openings), num(a.seed, 'seed', 0));
const faultTypes = ['illegal', 'crash', 'timeout', 'ponderfault'];
const tally = {
  w: 0, d: 0, l: 0, reasons: {},
  faults: { e1: Object.fromEntries(faultTypes.map((t) => [t, 0])), e2: Object.fromEntries(faultTypes.map((t) => [t, 0])) },
  ponder: { e1: { searches: 0, hits: 0 }, e2: { searches: 0, hits: 0 } },
};
const pairs = new PairTracker();
const pairsDone = () => pairs.counts.reduce((t, c) => t + c, 0);
// Each game reaches the PGN file as it ends, so a stopped match keeps its games.
if (a.pgn) writeFileSync(a.pgn, '');
let pgnGames = 0;
let next = 0;
let finished = 0;
let interrupted = false;

function record(index, white, game) {
  const e1White = white === 'e1';
  const points = game.result === '1-0' ? 1 : game.result === '0-1' ? 0 : 0.5;
  const mine = e1White ? points : 1 - points;
  if (mine === 1) tally.w++;
  else if (mine === 0) tally.l++;
  else tally.d++;
  tally.reasons[game.reason] = (tally.reasons[game.reason] ?? 0) + 1;
  if (game.fault) tally.faults[game.fault.key][game.fault.type]++;
  for (const k of ['e1', 'e2']) {
    tally.ponder[k].searches += game.ponder[k].searches;
    tally.ponder[k].hits += game.ponder[k].hits;
  }
  finished++;
  let llrText = '';
  if (sprt) {
    pairs.add(index, mine);
    const value = llr(pairs.counts, sprt.elo0, sprt.elo1);
    const result = verdict(value, sprt);
    if (result && !sprt.decided) sprt.decided = { result, llr: value, pairs: pairsDone() };
    llrText = `, LLR ${value.toFixed(2)} (${sprt.lower.toFixed(2)}, ${sprt.upper.toFixed(2)})`;
  }
  const [wName, bName] = e1White ? [names.e1, names.e2] : [names.e2, names.e1];
  console.log(`game ${index + 1}: ${wName} - ${bName} ${game.result} (${game.reason}), ${game.plies} plies; `
    + `${names.e1} ${tally.w}/${tally.d}/${tally.l}${llrText}`);
  const moves = game.san.map((m, i) => {
    const note = game.notes[i] ? ` {${game.notes[i]}}` : '';
    return `${i % 2 === 0 ? `${i / 2 + 1}. ` : ''}${m}${note}`;
  }).join(' ');
  const fenTags = game.startFen === new Chess().fen() ? '' : `[SetUp "1"]\n[FEN "${game.startFen}"]\n`;
  if (a.pgn) appendFileSync(a.pgn, `${pgnGames++ ? '\n' : ''}[Event "match"]\n[Round "${index + 1}"]\n[White "${wName}"]\n[Black "${bName}"]\n`
    + `[Result "${game.result}"]\n[TimeControl "${tcText}"]\n`
    + `[Termination "${game.reason}"]\n${fenTags}\n${moves} ${game.result}\n`);
}

async function worker(id) {
  const engines = {
    e1: new UciEngine(a.e1, { label: `${names.e1}#${id}`, options: options(a.opt1), log }),
    e2: new UciEngine(a.e2, { label: `${names.e2}#${id}`, options: options(a.opt2), log }),
  };
  for (const [k, e] of Object.entries(engines)) {
    if (ponders[k]) e.options.push(['Ponder', 'true']);
    await e.start();
  }
  // After a verdict no new game starts; games already running finish and count.
  while (!interrupted && !sprt?.decided && next < games) {
    const index = next++;
    const white = index % 2 === 0 ? 'e1' : 'e2';
    const black = white === 'e1' ? 'e2' : 'e1';
    for (const e of Object.values(engines)) {
      e.send('ucinewgame');
      if (!(await e.ready())) await e.restart();
    }
    const side = (k) => ({ key: k, engine: engines[k], ponder: ponders[k] });
    const game = await playGame({
      white: side(white), black: side(black), opening: openings[Math.floor(index / 2) % openings.length],
      clock, hardLimitMs, adjudication,
    });
    if (interrupted) break;
    record(index, white, game);
    // An engine that faulted, or had to be killed, starts afresh.
    for (const [k, e] of Object.entries(engines)) {
      const dead = e.proc.exitCode !== null || e.proc.signalCode !== null;
      if (dead || (game.fault && game.fault.key === k && game.fault.type !== 'illegal')) await e.restart();
    }
  }
  await Promise.all(Object.values(engines).map((e) => e.quit()));
}

function summary() {
  const n = tally.w + tally.d + tally.l;
  const s = n ? (tally.w + tally.d / 2) / n : 0.5;
  const variance = n ? (tally.w * (1 - s) ** 2 + tally.d * (0.5 - s) ** 2 + tally.l * s ** 2) / n : 0;
  const margin = 1.96 * Math.sqrt(variance / Math.max(1, n));
  const round = (v) => (Number.isFinite(v) ? Math.round(v) : v > 0 ? '+inf' : '-inf');
  const lo = eloOfScore(s - margin);
  const hi = eloOfScore(s + margin);
  console.log(`\n${names.e1} vs ${names.e2}, ${clockWords}`
    + `${clock.moves && clock.incMs ? ` + ${clock.incMs / 1000} s` : ''}: ${n} games`);
  console.log(`W/D/L ${tally.w}/${tally.d}/${tally.l}, score ${(100 * s).toFixed(1)}%, `
    + `Elo ${round(eloOfScore(s))} (95%: ${round(lo)} .. ${round(hi)})`);
  // With --sprt the Elo error comes from the spread between pairs: the two
  // games of an opening are correlated, so per-game variance misjudges it.
  let eloOut = { elo: eloOfScore(s), eloError: Number.isFinite(lo) && Number.isFinite(hi) ? (hi - lo) / 2 : null };
  let sprtOut;
  if (sprt) {
    const p = pairElo(pairs.counts);
    const value = llr(pairs.counts, sprt.elo0, sprt.elo1);
    const d = sprt.decided;
    const unpaired = pairs.waiting.size;
    console.log(`pairs 0/0.5/1/1.5/2: ${pairs.counts.join('/')}, score ${(100 * p.score).toFixed(1)}%, `
      + `Elo ${round(p.elo)} +- ${p.error === null ? 'inf' : Math.round(p.error)} (95%: ${round(p.lo)} .. ${round(p.hi)})`
      + `${unpaired ? `; ${unpaired} unpaired game(s) left out` : ''}`);
    console.log(`SPRT ${sprt.elo0},${sprt.elo1} (alpha ${sprt.alpha}, beta ${sprt.beta}): `
      + `LLR ${value.toFixed(2)} (${sprt.lower.toFixed(2)}, ${sprt.upper.toFixed(2)}), `
      + `${d ? `${d.result} accepted after ${d.pairs} pairs (LLR ${d.llr.toFixed(2)})` : 'no verdict'}`);
    eloOut = { elo: p.elo, eloError: p.error };
    sprtOut = {
      elo0: sprt.elo0, elo1: sprt.elo1, alpha: sprt.alpha, beta: sprt.beta, llr: value,
      lower: sprt.lower, upper: sprt.upper, result: d ? d.result : null, pentanomial: [...pairs.counts],
    };
  }
  for (const k of ['e1', 'e2']) {
    const f = tally.faults[k];
    console.log(`${names[k]} faults: ${faultTypes.map((t) => `${t} ${f[t]}`).join(', ')}; `
      + `ponder searches ${tally.ponder[k].searches}, ponderhits ${tally.ponder[k].hits}`);
  }
  console.log(`endings: ${Object.entries(tally.reasons).map(([r, c]) => `${r} ${c}`).join(', ')}`);
  if (a.json) {
    writeFileSync(a.json, JSON.stringify({ names, clock, games: n, ...tally, ...eloOut, sprt: sprtOut }, null, 2));
  }
}

process.on('SIGINT', () => {
  interrupted = true;
  summary();
  process.exit(130);
});

try {
  const k = Math.max(1, Math.min(games, Math.floor(num(a.concurrency, 'concurrency', 1))));
  await Promise.all(Array.from({ length: k }, (_, i) => worker(i + 1)));
} catch (err) {
  console.error(err.message);
  process.exit(3);
}
summary();
