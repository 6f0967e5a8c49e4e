/*
 * Drives the hosted game with one text script through four scene changes, so that the stored
 * choice of level has to outlast each of them. The runner stops being true at a failed step, and
 * its error and output go into the test's message.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "app/script_runner.h"
#include "tests/levels/menu_harness.h"

namespace {

class Journey : public MenuHarness {};

// The road the player takes most: garage, level list, a level, and home.
TEST_F(Journey, GarageToLevelThreeAndBackInOneScript) {
  prepare("Garage");
  std::ostringstream out;
  app::ScriptRunner r(host(), out);
  // Button names count from 0: with UnlockedLevel 5, LevelBtns8 is level 9 and locked, while
  // LevelBtns2 is level 3.
  const char* script = R"(
set int UnlockedLevel 5
set int login 1
set int PolicyTut 1
set int FirstAttempt 1
set int isLanguageSelected 1
frames 30
expect scene Garage
expect active loginDialogue false
press claimButton
press ClaimComplete
wait 2.5
expect active ClaimReward false
press selectbtn
until active LoadButton 5
press LoadButton
frames 2
expect scene LevelSelection
expect pref Level 5
wait 1.2
press rightbtn
wait 1.2
press LevelBtns8
expect active LockDialoge true
press LockOk
press Leftbtn
wait 1.2
press LevelBtns2
expect pref Level 3
press Playbtn
until active LoadButton 5
press LoadButton
frames 2
expect scene GamePlay
until active pauseFunction 30
press pauseFunction
press MenuFun
until active LoadButton 5
press LoadButton
frames 2
expect scene Garage
expect pref Level 3
)";
  ASSERT_TRUE(r.runText(script, "journey")) << r.error() << "\n" << out.str();
}

}  // namespace
