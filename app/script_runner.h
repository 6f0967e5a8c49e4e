#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/game_host.h"
#include "engine/core/log.h"

namespace app {

// Runs an automation script against a GameHost, one command a line:
//
//   frames N | wait S | press NAME | release NAME | hold NAME S | key KEY [S]
//   tap X Y | drag X1 Y1 X2 Y2 S | until active NAME S | autopilot on|off
//   set int|float|string KEY VALUE | get int|float|string KEY
//   expect label|active|scene|pref|log ... | dump label|active|scene|pref NAME
//   platform reachable on|off | platform ad NETWORK OUTCOME | platform remote NAME VALUE
//   platform device NAME | platform game-service on|off | screenshot FILE
//
// Store commands before the first command that advances time apply before
// the start scene is built. Dumps are JSON lines on `out`. A failed expect or
// until, an unknown command, or a name that matches nothing stops the run.
class ScriptRunner {
 public:
  using Args = std::vector<std::string>;
  // Returns an error message, or empty on success.
  using Command = std::function<std::string(ScriptRunner&, const Args&)>;

  ScriptRunner(GameHost& host, std::ostream& out);

  // True when every line ran; `error()` says which failed and why.
  bool runFile(const std::string& path);
  bool runText(const std::string& text, const std::string& source = "script");
  const std::string& error() const { return error_; }

  // Splits a line into words; double quotes group, backslash escapes in
  // quotes, '#' outside quotes starts a comment.
  static bool tokenize(const std::string& line, Args& out, std::string& error);

  // Other modules add their commands (store, autopilot, ads) by name.
  void addCommand(const std::string& name, Command command);

  GameHost& host() { return host_; }
  std::ostream& out() { return out_; }

  // The object a script name means: a path from a scene root, or a bare name
  // for the first active object of that name. Sets `why` when none.
  sl::Object* resolve(const std::string& name, std::string& why) const;
  void dump(const std::string& kind, const std::string& name, const std::string& jsonValue);
  static std::string jsonString(const std::string& s);
  static std::string jsonFloat(float f);

  // Called by every command that advances time.
  void advanced() { advancedOnce_ = true; }
  bool hasAdvanced() const { return advancedOnce_; }

 private:
  std::string runCommand(const Args& args);

  GameHost& host_;
  std::ostream& out_;
  std::map<std::string, Command> commands_;
  std::string error_;
  bool advancedOnce_ = false;
  std::unique_ptr<sl::LogCapture> logs_;
  size_t logMark_ = 0;

  friend struct BuiltinCommands;
};

}  // namespace app
