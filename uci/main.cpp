// Entry point: the UCI engine, or a command-line tool named by the first
// argument.
#include <cstdio>
#include <cstring>

#include "services/options.h"
#include "tools/tools.h"
#include "uci/engine.h"

namespace {

// Writes to stdout for --help and to stderr for an unknown mode.
void printUsage(std::FILE* out) {
  std::fprintf(out,
               "usage: quenwald                 the UCI engine, on standard input and output\n"
               "       quenwald --help | -h     this text\n"
               "       quenwald --version       the engine's name and version\n"
               "       quenwald perft DEPTH [--chess960] [FEN] [divide]\n"
               "       quenwald eval [FEN]\n"
               "       quenwald bench [DEPTH | fens]\n"
               "       quenwald book build|import-polyglot|show ...\n"
               "       quenwald learn show [FILE]\n"
               "       quenwald tb generate NAME... [--dir DIR] | tb probe FEN [--dir DIR] |\n"
               "                tb speed [--dir DIR]\n"
               "       quenwald bitbase generate|verify NAME... [--dir DIR] [--tb-dir DIR]\n");
}

}  // namespace

// With no arguments the program runs as the UCI engine. A tool receives only the words after its
// mode; for example, "quenwald tb probe FEN" gives runTbTool argc 2 and argv pointing at "probe".
int main(int argc, char** argv) {
  if (argc < 2) return runEngine();
  const char* mode = argv[1];
  if (std::strcmp(mode, "--help") == 0 || std::strcmp(mode, "-h") == 0) {
    printUsage(stdout);
    return 0;
  }
  if (std::strcmp(mode, "--version") == 0) {
    std::printf("%s\n", EngineName);
    return 0;
  }
  if (std::strcmp(mode, "perft") == 0) return runPerft(argc - 2, argv + 2);
  if (std::strcmp(mode, "eval") == 0) return runEvalView(argc - 2, argv + 2);
  if (std::strcmp(mode, "bench") == 0) return runBench(argc - 2, argv + 2);
  if (std::strcmp(mode, "book") == 0) return runBookTool(argc - 2, argv + 2);
  if (std::strcmp(mode, "learn") == 0) return runLearnTool(argc - 2, argv + 2);
  if (std::strcmp(mode, "tb") == 0) return runTbTool(argc - 2, argv + 2);
  if (std::strcmp(mode, "bitbase") == 0) return runBitbaseTool(argc - 2, argv + 2);
  // An unknown mode prints the usage text to stderr and exits with status 2.
  printUsage(stderr);
  return 2;
}
