/*
 * Reads a script line by line and runs each line as a command against a GameHost. runText splits a
 * line with tokenize, and runCommand looks its first word up in commands_ and calls the handler. A
 * handler returns an empty string on success or the message that stops the script, which runText
 * keeps in error_ with the source and line number. The constructor registers the built-in
 * handlers, which work on the host's input, UI, store and scenes. Dumped values go to `out` as one
 * JSON object per line. Commands that step frames first build the start scene, so settings can
 * come before it.
 */
#include "app/script_runner.h"

#include "app/platform_commands.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <ostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/promo_commands.h"
#include "engine/input/input.h"
#include "engine/render/quality.h"
#include "engine/store/store_system.h"
#include "engine/ui/button.h"
#include "engine/ui/input_field.h"
#include "engine/ui/label.h"
#include "engine/ui/ui_system.h"
#include "game/courses/autopilot.h"

namespace app {
namespace {

// Refuses trailing text, an empty string, and the infinities and NaN that from_chars itself would
// accept.
bool parseDouble(const std::string& s, double& out) {
  const char* end = s.data() + s.size();
  auto r = std::from_chars(s.data(), end, out);
  return r.ec == std::errc() && r.ptr == end && std::isfinite(out);
}

// Waits longer than a day are typing mistakes, and their frame counts
// would not fit an int.
constexpr double kMaxScriptSeconds = 24 * 60 * 60;

bool parseSeconds(const std::string& s, double& out) {
  return parseDouble(s, out) && out >= 0 && out <= kMaxScriptSeconds;
}

bool parseInt(const std::string& s, int& out) {
  const char* end = s.data() + s.size();
  auto r = std::from_chars(s.data(), end, out);
  return r.ec == std::errc() && r.ptr == end;
}

// n counts the command word too, so `press NAME` needs 2. An empty result means the count is
// right.
std::string need(const ScriptRunner::Args& a, size_t n, const char* usage) {
  return a.size() == n ? std::string() : std::string("usage: ") + usage;
}

// The widget a name means, if a finger could press it now, or why not.
sl::Object* pressable(ScriptRunner& s, const std::string& name, std::string& why) {
  sl::Object* o = s.resolve(name, why);
  if (!o) return nullptr;
  const sl::UiSystem* ui = sl::UiSystem::find(s.host().engine());
  why = ui ? ui->whyNotPressable(*o) : "no UI to press in";
  return why.empty() ? o : nullptr;
}

std::string prefJson(const sl::PrefStore& st, const std::string& key) {
  // A key that is not stored is shown as an int, with whatever getInt gives for it.
  switch (st.typeOf(key).value_or(sl::PrefType::Int)) {
    case sl::PrefType::Int: return std::to_string(st.getInt(key));
    case sl::PrefType::Float: return ScriptRunner::jsonFloat(st.getFloat(key));
    case sl::PrefType::String: return ScriptRunner::jsonString(st.getString(key));
  }
  return "null";
}

sl::Label* labelOf(ScriptRunner& s, const std::string& name, std::string& why) {
  sl::Object* o = s.resolve(name, why);
  if (!o) return nullptr;
  auto* l = o->get<sl::Label>();
  if (!l) why = "\"" + name + "\" has no label";
  return l;
}

}  // namespace

struct BuiltinCommands {
  static void install(ScriptRunner& r);
};

// The log capture is created before any command runs, so that `expect log` can look back over
// lines written since then.
ScriptRunner::ScriptRunner(GameHost& host, std::ostream& out) : host_(host), out_(out) {
  logs_ = std::make_unique<sl::LogCapture>();
  BuiltinCommands::install(*this);
  installPromoCommands(*this);
  // Scripted frames are repeatable only at a fixed 3D scale (full, unless
  // the command line or a `resolution` line picks another).
  if (sl::quality::fixedResolutionScale() <= 0.0f) sl::quality::setFixedResolutionScale(1.0f);
}

void ScriptRunner::addCommand(const std::string& name, Command command) { commands_[name] = std::move(command); }

// Splits one line into words. Quotes group and may join plain text: `type "a b"c # note` gives
// `type` and `a bc`. On false, `out` may hold the words before the open quote.
bool ScriptRunner::tokenize(const std::string& line, Args& out, std::string& error) {
  out.clear();
  std::string cur;
  bool inWord = false, inQuote = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (inQuote) {
      // Inside quotes a backslash before n or t gives a newline or a tab, and before any other
      // character it gives that character, so a quote or a backslash can be written too. Outside
      // quotes a backslash is plain text.
      if (c == '\\' && i + 1 < line.size()) {
        char n = line[++i];
        cur += n == 'n' ? '\n' : n == 't' ? '\t' : n;
      } else if (c == '"') {
        inQuote = false;
      } else {
        cur += c;
      }
      continue;
    }
    // Ends the line even within a word: `a#b` gives `a`. Text with # in it must be quoted.
    if (c == '#') break;
    if (c == '"') {
      inQuote = true;
      // Set at the quote itself, so that "" counts as an empty word; `expect label NAME ""`
      // depends on it.
      inWord = true;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      // A carriage return separates words as well, so lines ending in CR LF leave none on the last
      // word.
      if (inWord) out.push_back(cur);
      cur.clear();
      inWord = false;
    } else {
      cur += c;
      inWord = true;
    }
  }
  if (inQuote) {
    error = "unterminated quote";
    return false;
  }
  if (inWord) out.push_back(cur);
  return true;
}

bool ScriptRunner::runFile(const std::string& path) {
  std::error_code ec;
  std::ifstream in(path);
  // An ifstream can open a directory on Linux, and would then read nothing, so the file type is
  // checked too.
  if (!std::filesystem::is_regular_file(path, ec) || !in) {
    error_ = "cannot open script " + path;
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return runText(ss.str(), path);
}

bool ScriptRunner::runText(const std::string& text, const std::string& source) {
  // Editors on other systems start a file with a byte-order mark.
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  std::istringstream in(text.starts_with(kBom) ? text.substr(kBom.size()) : text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    Args args;
    std::string err;
    if (!tokenize(line, args, err)) {
      error_ = source + ":" + std::to_string(number) + ": " + err + ": " + line;
      return false;
    }
    if (args.empty()) continue;
    err = runCommand(args);
    // Replaces the command's own result, so a signal stops the script even after a command that
    // succeeded. The caller in cli.cpp then turns the failure into 128 plus the signal.
    if (stopSignal()) err = "stopped by signal " + std::to_string(stopSignal());
    if (!err.empty()) {
      error_ = source + ":" + std::to_string(number) + ": " + err + ": " + line;
      return false;
    }
    // A quit is a normal end: the lines left are skipped and the script still succeeds.
    if (host_.engine().platform().quitRequested()) break;
  }
  return true;
}

std::string ScriptRunner::runCommand(const Args& args) {
  auto it = commands_.find(args[0]);
  if (it == commands_.end()) return "unknown command \"" + args[0] + "\"";
  return it->second(*this, args);
}

sl::Object* ScriptRunner::resolve(const std::string& name, std::string& why) const {
  sl::Engine& e = const_cast<GameHost&>(host_).engine();
  // A name with a slash is looked up as a path, any other among active objects alone; a caller
  // that needs an active one still tests activeInHierarchy.
  sl::Object* o = name.find('/') != std::string::npos ? e.findPath(name) : e.findActiveByName(name);
  if (o) return o;
  if (name.find('/') == std::string::npos && e.findAnyByName(name)) {
    why = "no active object named \"" + name + "\" (only hidden ones)";
  } else {
    // `dump active` and `expect active` test for "no object" at the start of this text, to tell a
    // missing object from a hidden one; the wording must stay in step with them.
    why = "no object \"" + name + "\"";
  }
  return nullptr;
}

std::string ScriptRunner::jsonString(const std::string& s) { return nlohmann::json(s).dump(); }

std::string ScriptRunner::jsonFloat(float f) {
  if (!std::isfinite(f)) return "null";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, f);
  return std::string(buf, r.ptr);  // shortest form that reads back exactly
}

// jsonValue goes in as it is, so it must already be JSON: dump("pref", "coins", "3") writes
// {"kind":"pref","name":"coins","value":3}. The flush lets a reader on a pipe see each line while
// the script is still running.
void ScriptRunner::dump(const std::string& kind, const std::string& name, const std::string& jsonValue) {
  out_ << "{\"kind\":" << jsonString(kind);
  if (!name.empty()) out_ << ",\"name\":" << jsonString(name);
  out_ << ",\"value\":" << jsonValue << "}\n";
  out_.flush();
}

void BuiltinCommands::install(ScriptRunner& r) {
  r.addCommand("frames", [](ScriptRunner& s, const ScriptRunner::Args& a) -> std::string {
    int n = 0;
    if (a.size() != 2 || !parseInt(a[1], n) || n < 0) return "usage: frames N";
    if (!s.host().ensureStarted()) return "the start scene could not be built";
    s.advanced();
    // `frames 0` is valid and only builds the scene. Quit and stop are tested before each frame,
    // so a quit ends the command early without an error.
    for (int i = 0; i < n && !s.host().engine().platform().quitRequested() && !stopSignal(); ++i) s.host().step();
    return {};
  });
  r.addCommand("wait", [](ScriptRunner& s, const ScriptRunner::Args& a) -> std::string {
    double secs = 0;
    if (a.size() != 2 || !parseSeconds(a[1], secs)) return "usage: wait SECONDS (0 to 86400)";
    if (!s.host().ensureStarted()) return "the start scene could not be built";
    s.advanced();
    s.host().stepSeconds(secs);
    return {};
  });
  r.addCommand("key", [](ScriptRunner& s, const ScriptRunner::Args& a) -> std::string {
    // key KEY taps it; key KEY SECONDS holds it down (tilt on Q/E, a long brake).
    double secs = -1;
    if (a.size() == 3 && !parseSeconds(a[2], secs)) return "usage: key KEY [SECONDS] (0 to 86400)";
    if (a.size() != 2 && a.size() != 3) return "usage: key KEY [SECONDS]";
    std::string spelled;
    if (!sl::Input::isKeyName(a[1], &spelled)) {
      return "no key named \"" + a[1] + "\"" + (spelled.empty() ? std::string() : "; did you mean \"" + spelled + "\"?");
    }
    if (!s.host().ensureStarted()) return "the start scene could not be built";
    s.advanced();
    sl::Input& in = s.host().engine().input();
    // secs is still -1 when no third word was given. `key Q 0` is therefore a hold: down, no
    // frames, up, then one frame.
    if (secs >= 0) {
      in.keyDown(a[1]);
      s.host().stepSeconds(secs);
      in.keyUp(a[1]);
      // One more frame, so the game sees the key come up before the next command runs.
      s.host().step();
      return {};
    }
    // Down lands in the first frame, up in the second.
    in.keyDown(a[1]);
    in.keyUp(a[1]);
    s.host().stepFrames(2);
    return {};
  });
  r.addCommand("tap", [](ScriptRunner& s, const ScriptRunner::Args& a) -> std::string {
    double x = 0, y = 0;
    if (a.size() != 3 || !parseDouble(a[1], x) || !parseDouble(a[2], y)) return "usage: tap X Y";
    if (!s.host().ensureStarted()) return "the start scene could not be built";
    s.advanced();
    glm::vec2 p(static_cast<float>(x), static_cast<float>(y));
    s.host().engine().input().pointerDown(0, p);
    s.host().engine().input().pointerUp(0, p);
    s.host().stepFrames(2);
    return {};
  });
  r.addCommand("drag", [](ScriptRunner& s, const ScriptRunner::Args& a) -> std::string {
    double v[5];
    if (a.size() != 6) return "usage: drag X1 Y1 X2 Y2 SECONDS";
    for (int i = 0; i < 5; ++i) {
      if (!parseDouble(a[static_cast<size_t>(i) + 1], v[i])) return "usage: drag X1 Y1 X2 Y2 SECONDS";
    }
    // a[5] has been read as a plain number in the loop; this narrows it to 0 to 86400 before it
    // becomes a frame count.
    if (!parseSeconds(a[5], v[4])) return "usage: drag X1 Y1 X2 Y2 SECONDS (0 to 86400)";
    if (!s.host().ensureStarted()) return "the start scene could not be built";
    s.advanced();
    glm::vec2 from(static_cast<float>(v[0]), static_cast<float>(v[1]));
    glm::vec2 to(static_cast<float>(v[2]), static_cast<float>(v[3]));
    const double dt = s.host().options().fixedFrameDt;
    // At least one frame, so a drag of 0 seconds still moves. At 1/60, 0.5 s gives 30 moves, and
    // with the frames for down and up the drag takes 32. The longest drag at the smallest
    // --fixed-dt, 86400 / 0.0001, is 864000000 frames, which still fits an int.
    const int frames = std::max(1, static_cast<int>(std::ceil(v[4] / dt - 1e-9)));
    sl::Input& in = s.host().engine().input();
    in.pointerDown(0, from);
    s.host().step();
    for (int i = 1; i <= frames; ++i) {
      in.pointerMove(0, glm::mix(from, to, static_cast<float>(i) / static_cast<float>(frames)));
      s.host().step();
    }
    in.pointerUp(0, to);
    s.host().step();
    return {};
  });
  r.addCommand("press", [](ScriptRunner& s, const ScriptRunner::Args& a) -> std::string {
    if (auto e = need(a, 2, "press NAME"); !e.empty()) return e;
    if (!s.host().ensureStarted()) return "the start scene could not be built";
    std::string why;
    sl::Object* o = pressable(s, a[1], why);
    if (!o) return why;
    // A tap elsewhere ends the edit of a focused field first, as a finger's would.
    sl::UiSystem& ui = sl::UiSystem::install(s.host().engine());
    if (ui.focused() && &ui.focused()->object() != o) {
      ui.focus(nullptr);
      // Ending the edit may have hidden, covered or removed the widget, so it is looked up and
      // tested again; the earlier pointer is not used after this.
      if (!(o = pressable(s, a[1], why))) return why;
    }
    if (auto* b = o->get<sl::Button>()) {
      b->activate();
    } else if (auto* field = o->get<sl::InputField>()) {
      ui.focus(field);  // a tap on a field starts the edit
    }
    return {};
  });
  r.addCommand("type", [](ScriptRunner& s, const ScriptRunner::Args& a) -> std::string {
    if (auto e = need(a, 2, "type TEXT"); !e.empty()) return e;
    if (!s.host().ensureStarted()) return "the start scene could not be built";
    sl::UiSystem& ui = sl::UiSystem::install(s.host().engine());
    if (!ui.focused()) return "no text field has the focus to type into";
    ui.typeText(a[1]);
    return {};
  });
  r.addCommand("release", [](ScriptRunner& s, const ScriptRunner::Args& a) -> std::string {
    if (auto e = need(a, 2, "release NAME"); !e.empty()) return e;
    std::string why;
    // Plain resolve, not pressable: a button can be let go even when something has come to cover
    // it.
    sl::Object* o = s.resolve(a[1], why);
    if (!o) return why;
    auto* b = o->get<sl::Button>();
    if (!b) return "\"" + a[1] + "\" is not a button";
    b->release();
    return {};
  });
  r.addCommand("hold", [](ScriptRunner& s, const ScriptRunner::Args& a) -> std::string {
    double secs = 0;
    if (a.size() != 3 || !parseSeconds(a[2], secs)) return "usage: hold NAME SECONDS (0 to 86400)";
    if (!s.host().ensureStarted()) return "the start scene could not be built";
    s.advanced();
    std::string why;
    sl::Object* o = pressable(s, a[1], why);
    if (!o) return why;
    sl::Button* b = o->get<sl::Button>();
    if (!b) return "\"" + a[1] + "\" is not a button";
    // The button may be destroyed while the frames run, for example by a scene change. The Ref
    // then tests false and the release is left out.
    sl::Ref<sl::Button> ref(b);
    b->press();
    s.host().stepSeconds(secs);
    if (ref) ref->release();
    return {};
  });
  r.addCommand("set", [](ScriptRunner& s, const ScriptRunner::Args& a) -> std::string {
    if (a.size() != 4) return "usage: set int|float|string KEY VALUE";
    // Needs no scene, so a script can change the store before the start scene is built.
    sl::PrefStore& st = s.host().engine().install<sl::StoreSystem>().store();
    if (a[1] == "int") {
      int v = 0;
      if (!parseInt(a[3], v)) return "not a whole number: " + a[3];
      st.setInt(a[2], v);
    } else if (a[1] == "float") {
      double v = 0;
      // A double can be out of range for a float: 1e39 parses but is refused here, before the
      // cast.
      if (!parseDouble(a[3], v) || std::abs(v) > std::numeric_limits<float>::max()) return "not a float: " + a[3];
      st.setFloat(a[2], static_cast<float>(v));
    } else if (a[1] == "string") {
      st.setString(a[2], a[3]);
    } else {
      return "usage: set int|float|string KEY VALUE";
    }
    return {};
  });
  r.addCommand("get", [](ScriptRunner& s, const ScriptRunner::Args& a) -> std::string {
    if (a.size() != 3) return "usage: get int|float|string KEY";
    sl::PrefStore& st = s.host().engine().install<sl::StoreSystem>().store();
    if (a[1] == "int") {
      s.dump("pref", a[2], std::to_string(st.getInt(a[2])));
    } else if (a[1] == "float") {
      s.dump("pref", a[2], ScriptRunner::jsonFloat(st.getFloat(a[2])));
    } else if (a[1] == "string") {
      s.dump("pref", a[2], ScriptRunner::jsonString(st.getString(a[2])));
    } else {
      return "usage: get int|float|string KEY";
    }
    return {};
  });
  r.addCommand("until", [](ScriptRunner& s, const ScriptRunner::Args& a) -> std::string {
    double secs = 0;
    if (a.size() != 4 || a[1] != "active" || !parseSeconds(a[3], secs)) {
      return "usage: until active NAME SECONDS (0 to 86400)";
    }
    if (!s.host().ensureStarted()) return "the start scene could not be built";
    s.advanced();
    const double dt = s.host().options().fixedFrameDt;
    const bool isPath = a[2].find('/') != std::string::npos;
    sl::Engine& e = s.host().engine();
    double waited = 0;
    for (;;) {
      // Looked up afresh for each frame, since the object may not exist yet or may be replaced. A
      // missing one is no error here, only a reason to wait on.
      sl::Object* o = isPath ? e.findPath(a[2]) : e.findActiveByName(a[2]);
      if (o && o->activeInHierarchy()) return {};
      // Tested after the lookup, so 0 seconds still checks once. The 1e-9 absorbs the rounding of
      // the summed steps: 30 steps of 1/60 count as 0.5 s even if the sum falls just short.
      if (waited + 1e-9 >= secs) return "\"" + a[2] + "\" not active after " + a[3] + " s";
      // runText puts its own message in place of this empty result.
      if (stopSignal()) return {};
      s.host().step();
      waited += dt;
    }
  });
  r.addCommand("dump", [](ScriptRunner& s, const ScriptRunner::Args& a) -> std::string {
    if (a.size() == 2 && a[1] == "scene") {
      s.dump("scene", "", ScriptRunner::jsonString(s.host().engine().scenes().currentName()));
      return {};
    }
    if (a.size() == 3 && a[1] == "active") {
      std::string why;
      sl::Object* o = s.resolve(a[2], why);
      // An object that exists but is hidden answers false; only a missing one is an error.
      if (!o && why.rfind("no object", 0) == 0) return why;
      s.dump("active", a[2], o && o->activeInHierarchy() ? "true" : "false");
      return {};
    }
    if (a.size() == 3 && a[1] == "label") {
      std::string why;
      sl::Label* l = labelOf(s, a[2], why);
      if (!l) return why;
      s.dump("label", a[2], ScriptRunner::jsonString(l->text()));
      return {};
    }
    if (a.size() == 3 && a[1] == "pref") {
      s.dump("pref", a[2], prefJson(s.host().engine().install<sl::StoreSystem>().store(), a[2]));
      return {};
    }
    return "usage: dump scene | dump active NAME | dump label NAME | dump pref KEY";
  });
  r.addCommand("expect", [](ScriptRunner& s, const ScriptRunner::Args& a) -> std::string {
    if (a.size() == 3 && a[1] == "scene") {
      const std::string& cur = s.host().engine().scenes().currentName();
      return cur == a[2] ? std::string() : "scene is \"" + cur + "\"";
    }
    if (a.size() == 4 && a[1] == "active") {
      if (a[3] != "true" && a[3] != "false") return "usage: expect active NAME true|false";
      std::string why;
      sl::Object* o = s.resolve(a[2], why);
      if (!o && why.rfind("no object", 0) == 0) return why;
      bool active = o && o->activeInHierarchy();
      return active == (a[3] == "true") ? std::string() : "\"" + a[2] + "\" is " + (active ? "active" : "not active");
    }
    if (a.size() == 4 && a[1] == "label") {
      std::string why;
      sl::Label* l = labelOf(s, a[2], why);
      if (!l) return why;
      return l->text() == a[3] ? std::string() : "label \"" + a[2] + "\" is " + ScriptRunner::jsonString(l->text());
    }
    if (a.size() == 4 && a[1] == "pref") {
      const sl::PrefStore& st = s.host().engine().install<sl::StoreSystem>().store();
      std::string got = prefJson(st, a[2]);
      std::string want = a[3];
      // prefJson gives strings in quotes, so the wanted text is brought to the same form. Numbers
      // are compared as text: a stored 0.5 matches `0.5` but not `0.50`.
      if (st.typeOf(a[2]) == sl::PrefType::String) want = ScriptRunner::jsonString(want);
      return got == want ? std::string() : "pref \"" + a[2] + "\" is " + got;
    }
    if (a.size() == 3 && a[1] == "log") {
      const auto& lines = s.logs_->lines();
      // The search starts at logMark_ and a hit moves the mark past its line, so repeated `expect
      // log` lines must match in the order of the log. A miss leaves the mark where it was.
      for (size_t i = s.logMark_; i < lines.size(); ++i) {
        if (lines[i].text.find(a[2]) != std::string::npos) {
          s.logMark_ = i + 1;
          return {};
        }
      }
      return "no log line containing \"" + a[2] + "\"";
    }
    return "usage: expect scene NAME | expect active NAME true|false | expect label NAME TEXT | expect pref KEY VALUE | "
           "expect log TEXT";
  });
  r.addCommand("autopilot", [](ScriptRunner& s, const ScriptRunner::Args& a) -> std::string {
    if (a.size() != 2 || (a[1] != "on" && a[1] != "off")) return "usage: autopilot on|off";
    game::Autopilot::setWanted(s.host().engine(), a[1] == "on");
    return {};
  });
  r.addCommand("platform", [](ScriptRunner& s, const ScriptRunner::Args& a) -> std::string {
    // Handled here; other `platform` lines go on to platformCommand with all their words, the
    // first included.
    if (a.size() == 3 && a[1] == "reachable" && (a[2] == "on" || a[2] == "off")) {
      s.host().engine().platform().setReachable(a[2] == "on");
      return {};
    }
    return platformCommand(s.host().engine().platform(), a);
  });
  r.addCommand("quality", [](ScriptRunner&, const ScriptRunner::Args& a) -> std::string {
    if (a.size() == 2 && (a[1] == "0" || a[1] == "1" || a[1] == "2")) {
      sl::quality::setLevel(a[1][0] - '0');
      return {};
    }
    return "usage: quality 0|1|2 (LOW, MEDIUM, HIGH)";
  });
  r.addCommand("resolution", [](ScriptRunner&, const ScriptRunner::Args& a) -> std::string {
    double scale = 0.0;
    if (a.size() == 2) {
      auto r = std::from_chars(a[1].data(), a[1].data() + a[1].size(), scale);
      // NaN and infinity need no test of their own: the range comparisons fail for both.
      if (r.ec == std::errc() && r.ptr == a[1].data() + a[1].size() && scale >= 0.25 && scale <= 1.0) {
        sl::quality::setFixedResolutionScale(static_cast<float>(scale));
        return {};
      }
    }
    return "usage: resolution SCALE (a fixed 3D scale from 0.25 to 1)";
  });
  r.addCommand("screenshot", [](ScriptRunner& s, const ScriptRunner::Args& a) -> std::string {
    if (auto e = need(a, 2, "screenshot FILE"); !e.empty()) return e;
    if (s.host().engine().headless()) return "screenshots need a window (run without --headless)";
    const auto& shoot = s.host().screenshotHook();
    if (!shoot) return "screenshots need a window";
    if (!shoot(a[1])) return "the screenshot could not be written to " + a[1];
    return {};
  });
}

}  // namespace app
