/*
 * Runs the engine binary as a child process whose standard input is a pipe, a regular file or a
 * pseudo-terminal, and whose output and error go to pipes, with a working folder as its current
 * directory. After startEngine, a test either talks to the child line by line with sendText and
 * readOutputLine and ends with finishEngine, or does it all in one runSession call. Both paths end
 * in pump, which closes the descriptors, reaps the child and removes any scratch folder it owns,
 * so an EngineProcess is finished after that. Output that readOutputLine read but did not return
 * waits in pending and starts pump's result.
 */
#include "tests/e2e/engine_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

// Generous: sanitized builds are slow, and only a hang should ever hit it.
constexpr int HangGuardMs = 60000;

// Sets the disposition only on the first call. After that, a write to a departed engine fails with
// EPIPE, which sendText and pump treat as the end of input.
void ignoreSigpipe() {
  // An engine that quits before reading all its input must not kill us.
  static bool done = false;
  if (!done) signal(SIGPIPE, SIG_IGN), done = true;
}

std::string makeScratch() {
  char name[] = "/tmp/quenwald-e2e-XXXXXX";
  if (!mkdtemp(name)) throw std::runtime_error("mkdtemp failed");
  return name;
}

void makePipe(int fds[2]) {
  // O_CLOEXEC keeps these ends out of every engine that execs, including engines started while
  // this one runs. dup2 onto 0, 1 and 2 clears the flag, so the child still keeps its own three.
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
}

// Kills the child first only when the hang guard ran out. waitpid is retried on EINTR, and a child
// ended by a signal gives -1.
int waitExit(pid_t pid, bool kill) {
  if (kill) ::kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads what is there from fd into text; false at end of file.
bool drain(int fd, std::string& text) {
  char buf[65536];
  ssize_t n;
  do {
    // One read of whatever is there, retried on EINTR; callers poll first, so it does not wait. It
    // returns false both at end of file and on a read error.
    n = read(fd, buf, sizeof buf);
  } while (n < 0 && errno == EINTR);
  if (n > 0) text.append(buf, size_t(n));
  return n > 0;
}

}  // namespace

EngineProcess startEngine(const std::vector<std::string>& args, InputKind kind,
                          const std::string& fileInput, const ScratchFiles& files,
                          const std::string& folder, const std::string& binary) {
  ignoreSigpipe();
  int in[2] = {-1, -1}, out[2], err[2];
  makePipe(out);
  makePipe(err);
  // Without a folder, a scratch folder is made and owned, and pump removes it. A given folder is
  // kept.
  EngineProcess e{-1, -1, out[0], err[0], {}, folder.empty() ? makeScratch() : folder,
                  folder.empty()};
  for (const auto& [name, bytes] : files) {
    std::ofstream f(e.scratch + "/" + name, std::ios::binary);
    f.write(bytes.data(), std::streamsize(bytes.size()));
  }
  std::string inputPath = e.scratch + "/input.txt";
  if (kind == InputKind::Pipe) {
    makePipe(in);
    e.in = in[1];
  } else if (kind == InputKind::File) {
    FILE* f = std::fopen(inputPath.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write the input file");
    std::fwrite(fileInput.data(), 1, fileInput.size(), f);
    std::fclose(f);
    // With file input, e.in stays at -1, so pump has nothing to write and only collects output.
    in[0] = open(inputPath.c_str(), O_RDONLY | O_CLOEXEC);
  } else {
    e.in = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (e.in < 0 || grantpt(e.in) != 0 || unlockpt(e.in) != 0)
      throw std::runtime_error("no pseudo-terminal");
    in[0] = open(ptsname(e.in), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios mode;
    tcgetattr(in[0], &mode);
    mode.c_lflag &= tcflag_t(~(ECHO | ECHONL));  // our lines must not come back as output
    tcsetattr(in[0], TCSANOW, &mode);
  }
  if (in[0] < 0) throw std::runtime_error("no input for the engine");

  std::vector<std::string> argv = {binary.empty() ? std::string(BuiltEngine) : binary};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargs;
  for (std::string& a : argv) cargs.push_back(a.data());
  cargs.push_back(nullptr);

  e.pid = fork();
  if (e.pid < 0) throw std::runtime_error("fork failed");
  if (e.pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // An ignored SIGPIPE would be inherited across exec, so the child restores the default.
    signal(SIGPIPE, SIG_DFL);  // as a GUI would start it, not as we run
    // The engine runs inside its folder so that files placed there are found by relative paths.
    // Exit code 127 marks a failed chdir or exec.
    if (chdir(e.scratch.c_str()) != 0) _exit(127);
    execv(cargs[0], cargs.data());
    _exit(127);
  }
  // Closing our copies of the child's ends is what lets the output pipes report end of file once
  // the engine exits.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  return e;
}

void sendText(EngineProcess& e, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(e.in, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the engine is gone; its exit status tells
    done += size_t(n);
  }
}

bool readOutputLine(EngineProcess& e, std::string& line) {
  for (;;) {
    size_t feed = e.pending.find('\n');
    if (feed != std::string::npos) {
      line = e.pending.substr(0, feed);
      e.pending.erase(0, feed + 1);
      return true;
    }
    pollfd p = {e.out, POLLIN, 0};
    // When output ends mid-line, the partial line stays in pending, and pump later adds it to the
    // result.
    if (poll(&p, 1, HangGuardMs) <= 0) return false;
    if (!drain(e.out, e.pending)) return false;
  }
}

namespace {

// Writes what is left of input (then closes standard input), reads both
// outputs at the same time so neither side can fill a pipe and wait for the
// other, and waits for the exit.
SessionResult pump(EngineProcess& e, const std::string& input) {
  SessionResult r{e.pending, {}, -1, false};
  size_t written = 0;
  bool outOpen = e.out >= 0, errOpen = true;
  // Non-blocking, so a full input pipe cannot stall the loop while the engine waits for its own
  // output to be read.
  if (e.in >= 0) fcntl(e.in, F_SETFL, O_NONBLOCK);
  while (outOpen || errOpen) {
    // The engine sees end of input when this closes standard input, right after the last byte is
    // written. finishEngine's empty input closes it on the first pass. Once e.in is -1, poll
    // ignores that entry.
    if (written == input.size() && e.in >= 0) close(e.in), e.in = -1;
    pollfd p[3] = {{e.in, POLLOUT, 0},
                   {outOpen ? e.out : -1, POLLIN, 0},
                   {errOpen ? e.err : -1, POLLIN, 0}};
    if (poll(p, 3, HangGuardMs) <= 0) {
      r.hung = true;
      break;
    }
    if (p[0].revents) {
      ssize_t n = write(e.in, input.data() + written, input.size() - written);
      if (n > 0) written += size_t(n);
      else if (n < 0 && errno != EAGAIN && errno != EINTR) written = input.size();
    }
    if (p[1].revents && !drain(e.out, r.out)) outOpen = false;
    if (p[2].revents && !drain(e.err, r.err)) errOpen = false;
  }
  if (e.in >= 0) close(e.in);
  if (e.out >= 0) close(e.out);
  close(e.err);
  r.status = waitExit(e.pid, r.hung);
  if (e.ownsScratch) std::filesystem::remove_all(e.scratch);
  return r;
}

}  // namespace

int finishEngine(EngineProcess& e, std::string* rest) {
  SessionResult r = pump(e, "");
  if (rest) *rest = r.out;
  return r.status;
}

SessionResult runSession(const std::vector<std::string>& args, const std::string& input,
                         InputKind kind, const ScratchFiles& files, const std::string& binary) {
  // A one-shot session cannot use terminal input. File input was already written by startEngine,
  // so pump gets nothing to send.
  if (kind == InputKind::Terminal) throw std::logic_error("a terminal session is interactive");
  EngineProcess e = startEngine(args, kind, input, files, "", binary);
  return pump(e, kind == InputKind::Pipe ? input : "");
}

// A last line without a line feed is still kept, and a final line feed adds no empty line.
// "a\n\nb" gives a, an empty line and b; "" gives no lines.
std::vector<std::string> outputLines(const std::string& out) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < out.size()) {
    size_t feed = out.find('\n', start);
    if (feed == std::string::npos) feed = out.size();
    lines.push_back(out.substr(start, feed - start));
    start = feed + 1;
  }
  return lines;
}

std::vector<std::string> protocolLines(const std::string& out) {
  std::vector<std::string> kept;
  for (std::string& line : outputLines(out))
    if (line.rfind("info ", 0) != 0 || line.rfind("info string ", 0) == 0) kept.push_back(line);
  return kept;
}

std::string wordAfter(const std::string& line, const std::string& key) {
  const std::string k = " " + key + " ";
  // The leading space lets a key at the start of the line match, and the trailing space stops it
  // matching the start of a longer word. For "info depth 5 score" and key "depth", the match is at
  // 5 in the padded line; adding 6 gives 11, which in the unpadded line is the 5. A last word runs
  // to the end of the line.
  size_t at = (" " + line).find(k);
  if (at == std::string::npos) return "";
  at += k.size() - 1;
  return line.substr(at, line.find(' ', at) - at);
}
