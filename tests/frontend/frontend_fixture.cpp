/*
 * Resets the global search state, options, chess960 flag and tablebase flags before each frontend
 * test, allocates the hash tables and loads the start position; run passes one command line to
 * executeLine and returns whatever it printed to standard output.
 */
#include "frontend_fixture.h"

#include "board/game.h"
#include "frontend/commands.h"
#include "frontend/control.h"
#include "frontend/options.h"
#include "frontend/poll.h"
#include "search/hashtable.h"

void FrontendTest::SetUp() {
  searchControl = SearchControl{0, SearchIdle, 0, 0};
  pollReadsInput = false;  // a search must not read the test's standard input
  chess960 = 0;
  engineOptions = defaultOptions();
  tablebasesDirty = 0;
  bitbasesLoaded = 0;
  initHashTables();
  run("position startpos");
}

void FrontendTest::TearDown() {
  chess960 = 0;
  freeHashTables();
}

std::string FrontendTest::run(const std::string& line) {
  testing::internal::CaptureStdout();
  executeLine(line);
  return testing::internal::GetCapturedStdout();
}
