/*
 * Scripts and command lines are given as text and judged by the JSON lines they print, the error
 * they leave and the state of the game. A ScriptRunner works on a GameHost: it splits each line
 * into words, runs the command and stops with a message that starts with the script's name and
 * line. Several runners can share one host, so game and store state carries over from one script
 * to the next. The tokenizer, number format and command-line tests need no game at all.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "app/cli.h"
#include "app/script_runner.h"
#include "engine/render/quality.h"
#include "engine/store/store_system.h"
#include "engine/ui/button.h"
#include "game/shell/ui_kit.h"
#include "harness.h"

namespace {

// A # opens a comment only outside quotes. Quotes keep leading spaces and can give an empty word,
// while a blank line is valid and gives no words.
TEST(ScriptTokenize, QuotesEscapesAndComments) {
  struct Case {
    std::string line;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"frames 120   # advance", {"frames", "120"}},
      {"expect label timeText \" 45 Sec\"", {"expect", "label", "timeText", " 45 Sec"}},
      {"expect label a \"say \\\"hi\\\" # not a comment\"", {"expect", "label", "a", "say \"hi\" # not a comment"}},
      {"expect label a \"\"", {"expect", "label", "a", ""}},
      {"   ", {}},
  };
  for (const Case& c : cases) {
    app::ScriptRunner::Args out;
    std::string err;
    ASSERT_TRUE(app::ScriptRunner::tokenize(c.line, out, err)) << c.line;
    EXPECT_EQ(out, c.words) << c.line;
  }
  app::ScriptRunner::Args out;
  std::string err;
  // A quote left open is an error; the line is not taken as if it ended there.
  EXPECT_FALSE(app::ScriptRunner::tokenize("dump label \"open", out, err));
}

// As a double, 47.6f is about 47.599998; the output is the shortest text that reads back as the
// same float, and a whole number gets no ".0".
TEST(ScriptFloats, ShortestExactForm) {
  EXPECT_EQ(app::ScriptRunner::jsonFloat(0.5f), "0.5");
  EXPECT_EQ(app::ScriptRunner::jsonFloat(47.6f), "47.6");
  EXPECT_EQ(app::ScriptRunner::jsonFloat(3.0f), "3");
}

// Boots the host on first use and keeps it for the whole test. Every run() makes a new runner, yet
// out_ is never cleared, so the output of several runs adds up.
class Script : public GameHarness {
 protected:
  bool run(const std::string& text) {
    runner_ = std::make_unique<app::ScriptRunner>(host(), out_);
    // "t" stands as the script's name, which is why the expected errors begin with "t:1:".
    return runner_->runText(text, "t");
  }
  app::GameHost& host() {
    if (!host_) host_ = &bootWithoutScene();
    return *host_;
  }
  // Needs a run() before it, as there is no runner until then; it tells of the latest run only.
  std::string error() const { return runner_->error(); }
  std::ostringstream out_;

 private:
  app::GameHost* host_ = nullptr;
  std::unique_ptr<app::ScriptRunner> runner_;
};

TEST_F(Script, DumpsAreJsonLinesWithTheValueLast) {
  ASSERT_TRUE(run("frames 2\ndump scene\ndump active Canvas/Title\n")) << error();
  EXPECT_EQ(out_.str(),
            "{\"kind\":\"scene\",\"value\":\"Splash\"}\n"
            "{\"kind\":\"active\",\"name\":\"Canvas/Title\",\"value\":true}\n");
}

TEST_F(Script, FailuresNameTheLine) {
  struct Case {
    std::string script;
    std::string error;
  };
  const Case cases[] = {
      {"frames 1\nfly away\n", "t:2: unknown command \"fly\""},
      {"frames 1\nexpect scene Garage\n", "t:2: scene is \"Splash\""},
      {"dump active Nothing/Here\n", "t:1: no object \"Nothing/Here\""},
      {"frames x\n", "t:1: usage: frames N"},
      {"until active Nowhere 0.1\n", "t:1: \"Nowhere\" not active after 0.1 s"},
      {"expect log \"never said\"\n", "t:1: no log line containing \"never said\""},
  };
  for (const Case& c : cases) {
    std::ostringstream ignored;
    // A new runner for each case, so no error is left from the one before, all on the same started
    // game.
    app::ScriptRunner r(host(), ignored);
    EXPECT_FALSE(r.runText(c.script, "t")) << c.script;
    // rfind from position 0 is a prefix test: the message may go on after the expected text.
    EXPECT_EQ(r.error().rfind(c.error, 0), 0u) << r.error();
  }
}

TEST_F(Script, KeysAndTouchesGoThroughTheInputLayer) {
  // Counts what a component sees frame by frame. keyPressed adds one for each press, key adds one
  // for every frame the key is down.
  struct KeyWatch : sl::Component {
    int pressed = 0, touches = 0, tiltFrames = 0, tiltPresses = 0;
    void update() override {
      pressed += engine().input().keyPressed("Escape");
      tiltFrames += engine().input().key("Q");
      tiltPresses += engine().input().keyPressed("Q");
      // Only the start of a touch counts, so the moves of a drag add nothing: one tap and one drag
      // make 2.
      for (const auto& t : engine().input().touches()) touches += t.phase == sl::TouchPhase::Began;
    }
  };
  app::GameHost& h = host();
  ASSERT_TRUE(h.ensureStarted());
  auto& w = h.engine().create("watch").add<KeyWatch>();
  ASSERT_TRUE(run("key Escape\ntap 640 360\ndrag 10 10 200 10 0.25\nkey Q 0.5\nframes 3\n")) << error();
  EXPECT_EQ(w.pressed, 1);
  EXPECT_EQ(w.touches, 2);
  // A held key stays down for its seconds, one press, then comes up.
  EXPECT_EQ(w.tiltPresses, 1);
  // 0.5 s at 60 frames a second is 30 frames, with one to spare either way.
  EXPECT_NEAR(w.tiltFrames, 30, 1);
}

TEST(CommandLine, ParsesAndRejects) {
  app::CommandLine cl;
  std::string err;
  ASSERT_TRUE(app::parseCommandLine({"--headless", "--frames", "10", "--fixed-dt", "0.02", "--scene", "Garage"}, cl, err));
  EXPECT_TRUE(cl.headless);
  EXPECT_EQ(cl.frames, 10);
  EXPECT_DOUBLE_EQ(cl.fixedDt, 0.02);
  EXPECT_EQ(cl.scene, "Garage");
  ASSERT_TRUE(app::parseCommandLine({"--resolution-scale", "0.6"}, cl, err));
  EXPECT_FLOAT_EQ(cl.resolutionScale, 0.6f);
  ASSERT_TRUE(app::parseCommandLine({"--window", "1920x1080"}, cl, err)) << err;
  EXPECT_EQ(cl.windowWidth, 1920);
  EXPECT_EQ(cl.windowHeight, 1080);
  // The first entry names its type because the list's element type is deduced from it; bare braces
  // would give none. The cases cover missing, negative, zero, overflowing and malformed values, an
  // unknown option and --screenshot together with --headless. "nan" deserves its place: it
  // compares false with both bounds, so a plain "too small or too big" test would let it pass.
  for (std::vector<std::string> bad : {std::vector<std::string>{"--frames"}, {"--frames", "-3"}, {"--fixed-dt", "0"},
                                       {"--warp"}, {"--frames", "99999999999999999999999"}, {"--frames", "1e3"},
                                       {"--fixed-dt", "1e-300"}, {"--headless", "--screenshot", "x.png"},
                                       {"--resolution-scale", "0.1"}, {"--resolution-scale", "nan"},
                                       {"--window", "1920"}, {"--window", "1920x"}, {"--window", "x1080"},
                                       {"--window", "100x100"}, {"--window", "1920x1080x2"}}) {
    app::CommandLine c;
    EXPECT_FALSE(app::parseCommandLine(bad, c, err)) << bad[0] << " " << (bad.size() > 1 ? bad[1] : "");
  }
}

// Scripted frames draw the 3D view at a fixed scale (full unless a line says
// otherwise), never at one that follows how busy the machine is.
TEST_F(Script, RunsAtAFixedResolutionScale) {
  // Set to another value first, so the 1.0 below can only come from running the script.
  sl::quality::setFixedResolutionScale(0.0f);
  ASSERT_TRUE(run("frames 1\n")) << error();
  EXPECT_EQ(sl::quality::fixedResolutionScale(), 1.0f);
  ASSERT_TRUE(run("resolution 0.6\nframes 1\n")) << error();
  EXPECT_FLOAT_EQ(sl::quality::fixedResolutionScale(), 0.6f);
  // 0.1 and 2 lie on either side of the allowed range, the others give no number.
  for (const char* bad : {"resolution 0.1\n", "resolution 2\n", "resolution fast\n", "resolution\n"}) {
    EXPECT_FALSE(run(bad)) << bad;
    EXPECT_EQ(error().rfind("t:1: usage: resolution SCALE (a fixed 3D scale from 0.25 to 1)", 0), 0u) << error();
  }
  // None of the refused lines touched the 0.6 set before.
  EXPECT_FLOAT_EQ(sl::quality::fixedResolutionScale(), 0.6f);
  // The scale is shared by the whole process, so it is put back for the tests that follow.
  sl::quality::setFixedResolutionScale(1.0f);
}

// Numbers a typing slip or a hostile script can produce: each is refused
// with the line, not run for ever, overflowed or stored as infinity.
TEST_F(Script, OutOfRangeNumbersAndUnknownKeysAreRefused) {
  struct Case {
    std::string script;
    std::string error;
  };
  // 1e300 and 1e308 are finite doubles, so parsing alone does not stop them; a limit has to. 1e39
  // fits a double too, but is beyond the largest float, about 3.4e38.
  const Case cases[] = {
      {"wait 1e308\n", "t:1: usage: wait SECONDS"},
      {"hold Gas 1e300\n", "t:1: usage: hold NAME SECONDS"},
      {"drag 0 0 10 10 1e300\n", "t:1: usage: drag X1 Y1 X2 Y2 SECONDS"},
      {"until active Nowhere 1e300\n", "t:1: usage: until active NAME SECONDS"},
      {"set float K 1e39\n", "t:1: not a float: 1e39"},
      {"key NoSuchKey\n", "t:1: no key named \"NoSuchKey\""},
      {"key Q 1e300\n", "t:1: usage: key KEY [SECONDS]"},
      {"key escape\n", "t:1: no key named \"escape\"; did you mean \"Escape\"?"},
  };
  for (const Case& c : cases) {
    std::ostringstream ignored;
    app::ScriptRunner r(host(), ignored);
    EXPECT_FALSE(r.runText(c.script, "t")) << c.script;
    EXPECT_EQ(r.error().rfind(c.error, 0), 0u) << r.error();
  }
  // The refused "set float" must not have left a key behind.
  EXPECT_FALSE(sl::prefs().hasKey("K"));
  // A folder is not a script; a script from an editor that marks its files
  // with a byte-order mark runs.
  std::ostringstream out;
  app::ScriptRunner r(host(), out);
  // On Linux a directory can be opened for reading and fails only at the first read, so a
  // successful open proves little.
  EXPECT_FALSE(r.runFile(dataDir().string()));
  EXPECT_EQ(r.error().rfind("cannot open script", 0), 0u) << r.error();
  // EF BB BF is the UTF-8 byte-order mark; left in place it would become part of the word "set".
  // The last hex escape ends there only because "s" is no hex digit, so a command starting with a
  // to f would need a split literal.
  ASSERT_TRUE(r.runText("\xEF\xBB\xBFset int Level 3\nget int Level\n", "t")) << r.error();
  EXPECT_EQ(out.str(), "{\"kind\":\"pref\",\"name\":\"Level\",\"value\":3}\n");
}

}  // namespace

namespace {

// Each test boots the host itself, since they start from different scenes.
class ScriptUi : public GameHarness {};

TEST_F(ScriptUi, PressHoldAndLabelsActOnWidgetsByName) {
  app::GameHost& h = bootWithoutScene();
  ASSERT_TRUE(h.ensureStarted());
  sl::Engine& e = h.engine();
  sl::Object& canvas = game::ui::canvas(e, "Hud");
  sl::Object& gas = game::ui::button(canvas, "Gas", "GAS", {500, 250}, {120, 120}, game::ui::kSuccess);
  sl::Object& score = game::ui::label(canvas, "coinsText", "0/12", {0, -300}, {200, 40}, 30, game::ui::kText);
  int clicks = 0, heldFrames = 0;
  gas.get<sl::Button>()->addOnClick([&] { ++clicks; });
  // Counts the frames in which the button is down. Both pointers are null after add and have to be
  // set before the next frame, as update() uses them unchecked.
  struct Watch : sl::Component {
    sl::Button* b = nullptr;
    int* held = nullptr;
    void update() override { *held += b->pressed(); }
  };
  auto& w = e.create("w").add<Watch>();
  w.b = gas.get<sl::Button>();
  w.held = &heldFrames;

  std::ostringstream out;
  app::ScriptRunner r(h, out);
  // The label is named in two ways, by its bare name and by a path from its canvas.
  ASSERT_TRUE(r.runText("press Gas\nhold Gas 0.5\ndump label coinsText\nexpect label Hud/coinsText 0/12\n")) << r.error();
  // Together, press and hold give one click and 30 held frames, which is half a second at 60
  // frames a second.
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(heldFrames, 30);
  EXPECT_FALSE(gas.get<sl::Button>()->pressed());
  EXPECT_EQ(out.str(), "{\"kind\":\"label\",\"name\":\"coinsText\",\"value\":\"0/12\"}\n");

  // A press on a disabled button fails the script instead of passing without effect.
  gas.get<sl::Button>()->setInteractable(false);
  EXPECT_FALSE(r.runText("press Gas\n", "t"));
  EXPECT_NE(r.error().find("not interactable"), std::string::npos) << r.error();
  // The label still exists but is hidden, and the error says so rather than claiming there is no
  // such object.
  score.setActive(false);
  EXPECT_FALSE(r.runText("expect label coinsText 0/12\n", "t"));
  EXPECT_NE(r.error().find("only hidden ones"), std::string::npos) << r.error();
}

// On a first start the profile dialog is over the first-time bonus: a
// finger's tap on its claim does nothing, and so must a scripted press.
TEST_F(ScriptUi, APressBehindADialogFailsNamingTheCoverAndChangesNothing) {
  app::GameHost& h = bootWithoutScene("Garage");
  std::ostringstream out;
  app::ScriptRunner r(h, out);
  ASSERT_TRUE(r.runText("frames 2\nwait 1\nexpect active loginDialogue true\nexpect active RightBtn true\n", "t"))
      << r.error();
  // The button is active, as the script above has just checked, so being active is not enough:
  // what lies on top counts as well.
  EXPECT_FALSE(r.runText("press RightBtn\n", "t"));
  EXPECT_NE(r.error().find("\"RightBtn\" is covered by \"Canvas/loginDialogue"), std::string::npos) << r.error();
  EXPECT_FALSE(r.runText("hold RightBtn 0.1\n", "t"));
  EXPECT_NE(r.error().find("covered by"), std::string::npos) << r.error();
  // Looks for a trace of the two refused commands: the garage must be as it was.
  ASSERT_TRUE(r.runText("expect active LeftBtn false\n", "t")) << r.error();

  // Once the player has made a profile and read the notice, the bonus comes
  // up in its turn and is in reach.
  ASSERT_TRUE(r.runText("press inputField\ntype Ana\npress storeName\nexpect active loginDialogue false\n"
                        "expect pref playerName Ana\nframes 1\npress AcceptFunc\nframes 1\npress Claim\n"
                        "expect pref Earning 2000\n",
                        "t"))
      << r.error();
}

}  // namespace

namespace {

class ScriptStore : public GameHarness {};

TEST_F(ScriptStore, StoreCommandsBeforeTheFirstFrameApplyBeforeTheSceneIsBuilt) {
  app::GameHost& h = bootWithoutScene();
  // Starts at -1, which no command here stores, so a builder that never ran cannot be mistaken for
  // a stored level.
  int levelSeenAtBuild = -1;
  // The builder reads the store at the moment its scene is made, which shows whether the value was
  // there in time.
  h.engine().scenes().registerScene("Probe", [&](sl::Engine&) { levelSeenAtBuild = sl::prefs().getInt("Level"); });
  std::ostringstream out;
  app::ScriptRunner r(h, out);
  ASSERT_TRUE(r.runText("set int Level 3\nset float TimeInMission3 47.6\nset string PlayerName \"Ann Lee\"\n")) << r.error();
  // Store commands alone do not start the game; that leaves room to prepare the store before any
  // scene reads it.
  EXPECT_FALSE(h.started());
  h.engine().scenes().switchNow("Probe");
  EXPECT_EQ(levelSeenAtBuild, 3);
  ASSERT_TRUE(r.runText("frames 1\ndump pref Level\ndump pref TimeInMission3\nget string PlayerName\n"
                        "expect pref Level 3\nexpect pref PlayerName \"Ann Lee\"\nget int Missing\n"))
      << r.error();
  // "dump pref" and "get" print the same kind of line. The float comes out as 47.6, and a missing
  // int reads as 0 without failing the script.
  EXPECT_EQ(out.str(),
            "{\"kind\":\"pref\",\"name\":\"Level\",\"value\":3}\n"
            "{\"kind\":\"pref\",\"name\":\"TimeInMission3\",\"value\":47.6}\n"
            "{\"kind\":\"pref\",\"name\":\"PlayerName\",\"value\":\"Ann Lee\"}\n"
            "{\"kind\":\"pref\",\"name\":\"Missing\",\"value\":0}\n");
  // A stored 3 against an expected 4 fails the script, and so does a word where an int is due.
  EXPECT_FALSE(r.runText("expect pref Level 4\n", "t"));
  EXPECT_FALSE(r.runText("set int Level many\n", "t"));
}

}  // namespace
