#include "frontend_fixture.h"

#include "board/game.h"
#include "frontend/commands.h"
#include "frontend/control.h"

void FrontendTest::SetUp() {
  searchControl = SearchControl{0, SearchIdle, 0, 0};
  chess960 = 0;
  run("position startpos");
}

void FrontendTest::TearDown() { chess960 = 0; }

std::string FrontendTest::run(const std::string& line) {
  testing::internal::CaptureStdout();
  executeLine(line);
  return testing::internal::GetCapturedStdout();
}
