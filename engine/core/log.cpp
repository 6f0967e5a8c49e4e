/*
 * Sends each log line to standard error, to an optional file and to the registered sinks. The
 * shared state sits behind one mutex, and info(), warning() and error() all go through write().
 * The file is checked against its size limit when it is opened and again from time to time as
 * lines are written. LogCapture is a sink that lives as long as its object.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>

namespace sl {
namespace {

// Lines may come from worker threads (the ghost writer); a sink may log.
struct LogState {
  // Recursive also because setFile() logs its warning while holding it.
  std::recursive_mutex mutex;
  std::unique_ptr<std::ofstream> file;
  std::string path;
  size_t written = 0;  // bytes since the size was last looked at
  bool quiet = false;
  int nextSink = 1;
  std::map<int, log::Sink> sinks;
};

LogState& state() {
  static LogState s;
  return s;
}

const char* prefix(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "";
    case LogLevel::Warning: return "[warning] ";
    case LogLevel::Error: return "[error] ";
  }
  return "";
}

}  // namespace

namespace log {

void write(LogLevel level, std::string_view text) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  if (!s.quiet) {
    // A string_view need not end in a null, so the length goes along as the precision.
    std::fprintf(stderr, "%s%.*s\n", prefix(level), static_cast<int>(text.size()), text.data());
  }
  if (s.file && *s.file) {
    *s.file << prefix(level) << text << '\n';
    s.file->flush();
    // The 12 covers the longest prefix (10 characters) and the newline. Counting a little too much
    // only brings the check forward.
    s.written += text.size() + 12;
    // A sixteenth of 4 MiB is 256 KiB, so the file can pass its limit by about that much before it
    // is rotated.
    if (s.written >= log::kFileLimit / 16) {
      // Now and then, not at every line: is the file past its limit?
      s.written = 0;
      std::error_code ec;
      // On failure file_size returns the largest value, which would pass the comparison, hence the
      // test of ec after it.
      if (std::filesystem::file_size(s.path, ec) >= log::kFileLimit && !ec) {
        // Close before renaming: an open stream would go on writing to the renamed file.
        s.file.reset();
        rotateFile(s.path, log::kFileLimit);
        s.file = std::make_unique<std::ofstream>(s.path, std::ios::app);
      }
    }
  }
  // Copy: a sink may remove itself while being called.
  auto sinks = s.sinks;
  for (auto& [id, sink] : sinks) sink(level, text);
}

void info(std::string_view text) { write(LogLevel::Info, text); }
void warning(std::string_view text) { write(LogLevel::Warning, text); }
void error(std::string_view text) { write(LogLevel::Error, text); }

void setFile(const std::string& path) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  s.file.reset();
  s.path = path;
  s.written = 0;
  if (path.empty()) return;
  rotateFile(path, kFileLimit);
  auto f = std::make_unique<std::ofstream>(path, std::ios::app);
  // The file stays unset, so later lines still reach standard error and the sinks.
  if (!*f) {
    warning("Cannot open log file " + path);
    return;
  }
  s.file = std::move(f);
}

void setQuiet(bool quiet) {
  std::lock_guard lock(state().mutex);
  state().quiet = quiet;
}

int addSink(Sink sink) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  int id = s.nextSink++;
  s.sinks.emplace(id, std::move(sink));
  return id;
}

void removeSink(int id) {
  std::lock_guard lock(state().mutex);
  state().sinks.erase(id);
}

}  // namespace log

LogCapture::LogCapture() {
  // The sink holds this object's address, so the destructor must remove it.
  sink_ = log::addSink([this](LogLevel level, std::string_view text) {
    lines_.push_back({level, std::string(text)});
  });
}

LogCapture::~LogCapture() { log::removeSink(sink_); }

bool LogCapture::contains(std::string_view fragment) const {
  for (const auto& l : lines_) {
    if (l.text.find(fragment) != std::string::npos) return true;
  }
  return false;
}

}  // namespace sl

namespace sl {

void rotateFile(const std::string& path, size_t limit) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  // A missing file sets ec and needs no rotation.
  if (ec || size < limit) return;
  std::filesystem::rename(path, path + ".1", ec);
}

}  // namespace sl
