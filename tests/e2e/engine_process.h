// Runs the real engine binary as a child process through pipes, in a scratch
// working folder. Timeouts here only guard against a hung engine; no test
// asserts on how long anything takes.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

struct SessionResult {
  std::string out;  // everything on standard output
  std::string err;  // everything on standard error
  int status;       // exit status, or -1 when killed or ended by a signal
  bool hung;        // the hang guard had to kill it
};

// What the engine's standard input is.
enum class InputKind { Pipe, File, Terminal };

// Files (name, bytes) put into the engine's scratch working folder before
// it starts: a book, a settings file.
using ScratchFiles = std::vector<std::pair<std::string, std::string>>;

// Starts the engine with args, gives it input through a pipe (closed after
// the last byte) or a regular file, and collects everything until it exits.
// A non-empty `binary` runs that copy of the engine instead of the build's.
SessionResult runSession(const std::vector<std::string>& args, const std::string& input,
                         InputKind kind = InputKind::Pipe, const ScratchFiles& files = {},
                         const std::string& binary = "");

// An engine spoken to line by line.
struct EngineProcess {
  pid_t pid;
  int in;   // our end of its standard input (pipe or terminal), -1 if none
  int out;  // our end of its standard output; a test may close it (-1)
  int err;  // our end of its standard error
  std::string pending;  // output read but not yet returned as lines
  std::string scratch;  // its working folder
  bool ownsScratch;     // removed when the engine is finished
};

// With InputKind::File the engine reads fileInput from a regular file; with
// InputKind::Terminal it reads a pseudo-terminal without echo.
// A non-empty `folder` is used as the working folder and kept afterwards,
// so that several engines can share one.
EngineProcess startEngine(const std::vector<std::string>& args, InputKind kind = InputKind::Pipe,
                          const std::string& fileInput = "", const ScratchFiles& files = {},
                          const std::string& folder = "", const std::string& binary = "");
// The engine the tests run.
inline constexpr char BuiltEngine[] = QUENWALD_BINARY;
void sendText(EngineProcess& engine, const std::string& text);
// The next output line without its line feed; false when the engine closed
// its output or the hang guard ran out.
bool readOutputLine(EngineProcess& engine, std::string& line);
// Closes standard input, waits for the exit and returns the status (-1 when
// it had to be killed); whatever it still printed goes to rest.
int finishEngine(EngineProcess& engine, std::string* rest = nullptr);

// The first "isready" in a folder without a book (and no book beside the
// binary) names none.
inline constexpr char NoBookLine[] = "info string no book (quenwald.pbk not found)";
// What the first "isready" says in a scratch folder without bitbases.
inline constexpr char NoBitbasesLine[] = "info string quenwaldbases with 0 pieces found (0 MB)";

// Output split into lines without line feeds.
std::vector<std::string> outputLines(const std::string& out);

// The word after `key` in a line, "" when the key is not there.
std::string wordAfter(const std::string& line, const std::string& key);
// The same without the search's progress lines ("info" other than
// "info string"), for tests about answers rather than the search.
std::vector<std::string> protocolLines(const std::string& out);
