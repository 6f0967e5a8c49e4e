/*
 * Exercises coroutine sequences that a component starts and the engine resumes once a frame.
 * Starting one runs it at once to its first wait and returns a handle, through which the tests
 * watch it finish, fail, yield a value or be stopped. The coroutines report through references to
 * the test's local variables, so those must outlive any resume. Many expected counts follow from
 * this: one tick at the start plus one for each frame run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace {

constexpr double kDt = 1.0 / 60.0;

struct Owner : sl::Component {
  std::vector<std::string> log;
  void update() override { log.push_back("update"); }
  void lateUpdate() override { log.push_back("late"); }
};

sl::Seq steps(std::vector<std::string>& log) {
  log.push_back("a");
  co_await sl::nextFrame();
  log.push_back("b");
  co_await sl::nextFrame();
  log.push_back("c");
}

TEST(Sequence, RunsToFirstWaitAtOnceAndResumesBetweenUpdateAndLateUpdate) {
  sl::Engine e;
  auto& o = e.create("o").add<Owner>();
  e.frame(kDt);
  // Drops what the first frame logged, so the list holds only entries made from the start of the
  // sequence on.
  o.log.clear();
  sl::SeqHandle h = o.startSequence(steps(o.log));
  EXPECT_EQ(o.log, (std::vector<std::string>{"a"}));
  e.frame(kDt);
  EXPECT_EQ(o.log, (std::vector<std::string>{"a", "update", "b", "late"}));
  // The second wait ends here; the sequence logs its last entry and runs off its end, which makes
  // the handle done.
  e.frame(kDt);
  EXPECT_TRUE(h.done());
  EXPECT_FALSE(h.failed());
}

// Waits in game time, then in real time; stage tells which of the two waits is over.
sl::Seq timed(int& stage, double game, double real) {
  co_await sl::waitSeconds(game);
  stage = 1;
  co_await sl::waitRealSeconds(real);
  stage = 2;
}

TEST(Sequence, GameWaitsFollowTimeScaleRealWaitsDoNot) {
  sl::Engine e;
  auto& o = e.create("o").add<Owner>();
  int stage = 0;
  o.startSequence(timed(stage, 1.0, 1.0));
  // 59 frames are about 0.983 s, just short of the wait; the next frame must complete it in spite
  // of rounding in the sum.
  for (int i = 0; i < 59; ++i) e.frame(kDt);
  EXPECT_EQ(stage, 0);
  e.frame(kDt);
  EXPECT_EQ(stage, 1);  // exactly one second of 1/60 s frames
  e.clock().setTimeScale(0.0001f);
  for (int i = 0; i < 60; ++i) e.frame(kDt);
  EXPECT_EQ(stage, 2);  // real seconds pass while paused

  int frozen = 0;
  o.startSequence(timed(frozen, 0.5, 0.0));
  // Ten real seconds are only 0.001 game seconds at this scale, far from the 0.5 needed.
  for (int i = 0; i < 600; ++i) e.frame(kDt);
  EXPECT_EQ(frozen, 0);  // game seconds don't
}

sl::Seq child(int& steps) {
  ++steps;
  co_await sl::nextFrame();
  ++steps;
  // Yields a std::string and not a literal, because the parent's any_cast needs exactly that type
  // and would otherwise throw.
  co_yield std::string("payload");
  ++steps;
}

sl::Seq parent(int& steps, std::string& got) {
  // The child also runs to its first wait at once, which is why steps is 1 before any frame. The
  // await gives the last value the child yielded.
  std::any v = co_await child(steps);
  got = std::any_cast<std::string>(v);
  co_yield 42;
}

TEST(Sequence, AwaitsChildrenAndReadsTheirLastValue) {
  sl::Engine e;
  auto& o = e.create("o").add<Owner>();
  int steps = 0;
  std::string got;
  sl::SeqHandle h = o.startSequence(parent(steps, got));
  EXPECT_EQ(steps, 1);
  for (int i = 0; i < 5 && !h.done(); ++i) e.frame(kDt);
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(got, "payload");
  EXPECT_EQ(h.valueOr(0), 42);

  // Awaiting a sequence started elsewhere, through its handle.
  int other = 0;
  sl::SeqHandle first = o.startSequence(timed(other, 0.1, 0.0));
  bool after = false;
  // The handle and the flag are parameters, not captures: a coroutine keeps its parameters in its
  // own frame, while captures stay in the lambda object.
  auto waiter = [](sl::SeqHandle f, bool& flag) -> sl::Seq {
    co_await f;
    flag = true;
  };
  o.startSequence(waiter(first, after));
  for (int i = 0; i < 10; ++i) e.frame(kDt);
  EXPECT_TRUE(first.done());
  EXPECT_TRUE(after);
}

sl::Seq forever(int& ticks) {
  for (;;) {
    ++ticks;
    co_await sl::nextFrame();
  }
}

TEST(Sequence, StopsWhenOwnerIsHiddenOrDestroyedNotWhenDisabled) {
  sl::Engine e;
  auto& obj = e.create("o");
  auto& o = obj.add<Owner>();
  int ticks = 0;
  sl::SeqHandle h = o.startSequence(forever(ticks));
  e.frame(kDt);
  EXPECT_EQ(ticks, 2);
  o.setEnabled(false);
  e.frame(kDt);
  EXPECT_EQ(ticks, 3);  // a disabled component's sequences go on
  obj.setActive(false);
  // Hiding ends the sequence immediately, with no frame in between, and showing the object again
  // does not revive it.
  EXPECT_TRUE(h.done());
  obj.setActive(true);
  e.frame(kDt);
  EXPECT_EQ(ticks, 3);

  sl::LogCapture logs;
  obj.setActive(false);
  // Starting on a hidden object logs a message and gives back a handle that is not running.
  EXPECT_FALSE(o.startSequence(forever(ticks)).running());
  EXPECT_TRUE(logs.contains("inactive"));
  obj.setActive(true);

  int t2 = 0;
  sl::SeqHandle h2 = o.startSequence(forever(t2));
  e.destroy(obj);
  // Destruction waits for the end of the frame, so the sequence is checked after one has run.
  e.frame(kDt);
  EXPECT_TRUE(h2.done());
}

sl::Seq hidesItself(sl::Object& obj, int& after) {
  // The sequence stops itself while its own code is still on the stack, so it cannot be torn down
  // until it reaches a wait. The handle is done by then, and the second increment is never
  // reached.
  obj.setActive(false);
  ++after;  // runs on to the next wait, then ends
  co_await sl::nextFrame();
  ++after;
}

sl::Seq throws(int& before) {
  ++before;
  co_await sl::nextFrame();
  // Thrown on a later resume, so it surfaces inside the engine's frame: it is logged and marks
  // this handle failed, while the sequence beside it keeps ticking.
  throw std::runtime_error("boom");
}

TEST(Sequence, SelfStopAndExceptionsEndOnlyThatSequence) {
  sl::Engine e;
  auto& obj = e.create("o");
  auto& o = obj.add<Owner>();
  int after = 0;
  sl::SeqHandle h = o.startSequence(hidesItself(obj, after));
  EXPECT_TRUE(h.done());
  EXPECT_EQ(after, 1);
  obj.setActive(true);

  sl::LogCapture logs;
  int before = 0, ticks = 0;
  sl::SeqHandle bad = o.startSequence(throws(before));
  sl::SeqHandle good = o.startSequence(forever(ticks));
  e.frame(kDt);
  EXPECT_TRUE(bad.failed());
  EXPECT_TRUE(logs.contains("boom"));
  EXPECT_TRUE(good.running());
  e.frame(kDt);
  EXPECT_EQ(ticks, 3);
}

TEST(Sequence, InvokeAndRepeat) {
  sl::Engine e;
  auto& o = e.create("o").add<Owner>();
  int once = 0, rep = 0;
  o.invoke([&] { ++once; }, 0.5f);
  // The third argument makes it repeat: first after 0.1 s, then every 0.2 s.
  sl::SeqHandle r = o.invoke([&] { ++rep; }, 0.1f, 0.2f);
  for (int i = 0; i < 60; ++i) e.frame(kDt);  // 1 s: repeats at 0.1, 0.3, 0.5, 0.7, 0.9
  EXPECT_EQ(once, 1);
  EXPECT_EQ(rep, 5);
  // Without the stop the next call would come at 1.1 s, within the second that follows.
  r.stop();
  for (int i = 0; i < 60; ++i) e.frame(kDt);
  EXPECT_EQ(rep, 5);
}

// Finished sequences hand their bookkeeping to the next one started: an old
// handle must stay done and must not reach the newcomer.
TEST(Sequence, AHandleOfAFinishedSequenceNeverReachesTheOneStartedAfterIt) {
  sl::Engine e;
  auto& o = e.create("o").add<Owner>();
  std::vector<std::string> log;
  sl::SeqHandle first = o.startSequence(steps(log));
  e.frame(kDt);
  e.frame(kDt);
  ASSERT_TRUE(first.done());
  e.frame(kDt);  // the finished one is tidied away
  for (int round = 0; round < 3; ++round) {
    int ticks = 0;
    sl::SeqHandle next = o.startSequence(forever(ticks));
    // The old handle may share its bookkeeping slot with the new sequence, so stopping it must
    // have no effect on the newcomer.
    first.stop();
    e.frame(kDt);
    EXPECT_TRUE(first.done());
    EXPECT_FALSE(first.failed());
    EXPECT_TRUE(next.running()) << "round " << round;
    EXPECT_EQ(ticks, 2);
    // Stopped before ticks goes out of scope, since the endless sequence holds a reference to it.
    next.stop();
    e.frame(kDt);
    EXPECT_TRUE(next.done());
    // The handle just finished becomes the stale one for the next round, so reuse is tried several
    // times over.
    first = next;
  }
}

}  // namespace
