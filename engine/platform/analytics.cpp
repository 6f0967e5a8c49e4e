/*
 * Records event names in memory, then appends them to the file when a path is set.
 */
#include "engine/platform/analytics.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"

namespace sl {

void Analytics::logEvent(const std::string& name) {
  // At 4096 entries the oldest 2048 go, so the list never grows past 4096.
  if (events_.size() >= 4096) events_.erase(events_.begin(), events_.begin() + 2048);
  events_.push_back(name);
  if (path_.empty()) return;
  rotateFile(path_.string(), kFileLimit);
  std::ofstream out(path_, std::ios::app);
  if (!out) {
    log::warning("Analytics: cannot write " + path_.string());
    return;
  }
  out << nlohmann::json{{"event", name}}.dump() << '\n';
}

}  // namespace sl
