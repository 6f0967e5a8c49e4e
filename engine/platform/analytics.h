#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace sl {

// The platform's analytics service, simulated: every event goes to a
// JSON-lines file in the data folder (one {"event": ...} object a line) and
// is kept in memory for tests.
class Analytics {
 public:
  // The event file starts afresh past this size, the one before kept as
  // "<file>.1".
  static constexpr size_t kFileLimit = 1u << 20;
  void setFile(const std::filesystem::path& path) { path_ = path; }
  void logEvent(const std::string& name);
  const std::vector<std::string>& events() const { return events_; }

 private:
  std::filesystem::path path_;
  std::vector<std::string> events_;
};

}  // namespace sl
