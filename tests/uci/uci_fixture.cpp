#include "uci_fixture.h"

#include "board/game.h"
#include "hash/hashtable.h"
#include "services/control.h"
#include "services/options.h"
#include "services/pending.h"
#include "uci/commands.h"

void UciTest::SetUp() {
  searchControl = SearchControl{0, SearchIdle, 0, 0};
  pendingCommandHandler = nullptr;  // a search must not read the test's standard input
  chess960 = 0;
  engineOptions = defaultOptions();
  engineOptions.positionLearning = 0;  // the test folder's learning file must not steer searches
  tablebasesDirty = 0;
  // As if loaded: the test folder's bitbases must not be read. A test that
  // wants the first loading clears it.
  bitbasesLoaded = 1;
  bookReported = 1;
  initHashTables();
  run("position startpos");
}

void UciTest::TearDown() {
  chess960 = 0;
  freeHashTables();
}

std::string UciTest::run(const std::string& line) {
  testing::internal::CaptureStdout();
  executeLine(line);
  return testing::internal::GetCapturedStdout();
}
