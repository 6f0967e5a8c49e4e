#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sl {

enum class LogLevel { Info, Warning, Error };

// One logging facility for the whole game: standard error, a log file in the
// data folder once one is set, and any number of sinks (tests, the script
// runner's `expect log`).
namespace log {

void info(std::string_view text);
void warning(std::string_view text);
void error(std::string_view text);
void write(LogLevel level, std::string_view text);

// Opens (appending) the log file; an empty path closes it.
void setFile(const std::string& path);
// The log file is started afresh past this size; the one before is kept
// as "<path>.1" (one generation), so the folder never fills up.
inline constexpr size_t kFileLimit = 4u << 20;
// Quiet mode keeps lines off standard error (sinks and the file still get them).
void setQuiet(bool quiet);

using Sink = std::function<void(LogLevel, std::string_view)>;
int addSink(Sink sink);
void removeSink(int id);

}  // namespace log

// Collects every line logged while it lives; for tests and scripts.
class LogCapture {
 public:
  struct Line {
    LogLevel level;
    std::string text;
  };
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<Line>& lines() const { return lines_; }
  bool contains(std::string_view fragment) const;
  void clear() { lines_.clear(); }

 private:
  int sink_;
  std::vector<Line> lines_;
};

}  // namespace sl

namespace sl {
// Renames path to "<path>.1" (replacing an older one) when it has reached
// limit bytes. For logs that only ever grow.
void rotateFile(const std::string& path, size_t limit);
}  // namespace sl
