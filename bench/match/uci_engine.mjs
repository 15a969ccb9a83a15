// One UCI engine process seen from the referee's side: handshake, options,
// searches with their timing, ponderhit and stop.
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';
import { performance } from 'node:perf_hooks';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Waits for a promise at most `ms` milliseconds; `fallback` on timeout.
export async function within(promise, ms, fallback) {
  let timer;
  const late = new Promise((resolve) => { timer = setTimeout(() => resolve(fallback), Math.max(0, ms)); });
  try {
    return await Promise.race([promise, late]);
  } finally {
    clearTimeout(timer);
  }
}

// Score and depth from an "info" line, or null when it carries neither.
function readInfo(line) {
  const tok = line.split(/\s+/);
  const out = {};
  for (let i = 1; i < tok.length; i++) {
    if (tok[i] === 'multipv' && tok[i + 1] !== '1') return null; // only the main line counts
    if (tok[i] === 'depth') out.depth = Number(tok[++i]);
    else if (tok[i] === 'score' && (tok[i + 1] === 'cp' || tok[i + 1] === 'mate')) {
      out.score = { [tok[i + 1]]: Number(tok[i + 2]) };
      i += 2;
    } else if (tok[i] === 'pv' || tok[i] === 'string') break;
  }
  return out.score ? out : null;
}

export class UciEngine {
  // command: program and arguments split on blanks; options: [[name, value]].
  constructor(command, { label, options = [], log = null }) {
    this.argv = command.trim().split(/\s+/);
    this.label = label;
    this.options = options;
    this.log = log;
    this.proc = null;
    this.search = null; // the search waiting for its bestmove
    this.waiter = null; // { test, resolve } for a handshake line
  }

  send(text) {
    if (this.log) this.log(`${this.label} < ${text}`);
    if (this.proc && this.proc.exitCode === null && this.proc.signalCode === null) this.proc.stdin.write(`${text}\n`);
  }

  async start() {
    this.proc = spawn(this.argv[0], this.argv.slice(1), { stdio: ['pipe', 'pipe', 'ignore'] });
    this.exitText = '';
    this.exited = new Promise((resolve) => {
      const done = (text) => {
        if (!this.exitText) this.exitText = text;
        this.onExit();
        resolve();
      };
      this.proc.on('exit', (code, signal) => done(signal ? `signal ${signal}` : `exit code ${code}`));
      this.proc.on('error', (err) => done(err.message));
    });
    this.proc.stdin.on('error', () => {}); // a dead engine is noticed through 'exit'
    createInterface({ input: this.proc.stdout }).on('line', (line) => this.onLine(line));
    this.send('uci');
    if (!(await this.expect((l) => l === 'uciok', 10000))) throw new Error(`${this.label} does not answer "uci"`);
    for (const [name, value] of this.options) this.send(`setoption name ${name} value ${value}`);
    if (!(await this.ready())) throw new Error(`${this.label} does not answer "isready"`);
  }

  async ready(ms = 10000) {
    this.send('isready');
    return this.expect((l) => l === 'readyok', ms);
  }

  expect(test, ms) {
    const seen = new Promise((resolve) => { this.waiter = { test, resolve }; });
    return within(seen, ms, false).finally(() => { this.waiter = null; });
  }

  onLine(raw) {
    const line = raw.trim();
    if (this.log) this.log(`${this.label} > ${line}`);
    if (this.waiter && this.waiter.test(line)) this.waiter.resolve(true);
    const s = this.search;
    if (!s) return;
    if (line.startsWith('info ')) {
      const info = readInfo(line);
      if (info) Object.assign(s, info);
    } else if (line === 'bestmove' || line.startsWith('bestmove ')) {
      const tok = line.split(/\s+/);
      this.search = null;
      s.finish({
        status: 'ok', line, bestmove: tok[1] ?? '', ponder: tok[2] === 'ponder' ? tok[3] : null,
        elapsedMs: performance.now() - s.startedAt, score: s.score ?? null, depth: s.depth ?? null,
      });
    }
  }

  onExit() {
    if (this.waiter) this.waiter.resolve(false);
    const s = this.search;
    this.search = null;
    if (s) s.finish({ status: 'crash' });
  }

  // Starts a search; its `ended` promise gives { status: 'ok', bestmove,
  // ponder, elapsedMs, score, depth } or { status: 'crash' }. The time runs
  // from now, or from ponderhit for a ponder search.
  go(position, goCommand) {
    const s = { startedAt: performance.now() };
    s.ended = new Promise((resolve) => { s.finish = resolve; });
    if (this.proc.exitCode !== null || this.proc.signalCode !== null) s.finish({ status: 'crash' });
    else this.search = s;
    this.send(position);
    this.send(goCommand);
    return s;
  }

  ponderhit(s) {
    s.startedAt = performance.now();
    this.send('ponderhit');
  }

  // Ends whatever search runs and waits for its bestmove; an engine that
  // stays silent is killed. Returns false when the engine had to go.
  async settle(ms) {
    const s = this.search;
    if (!s) return true;
    this.send('stop');
    const r = await within(s.ended, ms, { status: 'timeout' });
    if (r.status === 'ok') return true;
    await this.kill();
    return false;
  }

  async kill() {
    if (!this.proc) return;
    if (this.proc.exitCode === null && this.proc.signalCode === null) this.proc.kill('SIGKILL');
    await within(this.exited, 5000, null);
  }

  async quit() {
    this.send('quit');
    if ((await within(this.exited.then(() => true), 2000, false)) === false) await this.kill();
  }

  async restart() {
    await this.kill();
    await sleep(10);
    await this.start();
  }
}
