/*
 * Gives the game its platform services from local state, a few POSIX calls and one helper program.
 * Toasts and browser launches both outlive the call that starts them: showToast and openUrl record
 * them in toast_ and launchers_, and advanceToast later expires the one and reaps the other, so it
 * has to keep being called. setDataDir hands analytics and the remote configuration their file
 * paths, so they get these only once it has succeeded.
 */
#include "engine/platform/platform.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <cstdlib>
#include <system_error>

#include "engine/core/log.h"

extern char** environ;

namespace sl {

std::optional<Device> parseDevice(std::string_view name) {
  if (name == "android") return Device::Android;
  if (name == "ios") return Device::Ios;
  if (name == "desktop") return Device::Desktop;
  return std::nullopt;
}

const char* deviceName(Device d) {
  switch (d) {
    case Device::Android: return "android";
    case Device::Ios: return "ios";
    case Device::Desktop: return "desktop";
  }
  return "android";
}

// A value from setReachable wins outright. Otherwise the interfaces are listed afresh on each
// call, and a failed listing counts as unreachable.
bool Platform::reachable() const {
  if (reachable_) return *reachable_;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool up = false;
  for (ifaddrs* a = list; a && !up; a = a->ifa_next) {
    // An interface may be listed without an address, so the pointer is tested before the family is
    // read.
    if (!a->ifa_addr) continue;
    int family = a->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6) continue;
    if ((a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING) && !(a->ifa_flags & IFF_LOOPBACK)) up = true;
  }
  freeifaddrs(list);
  return up;
}

// Replaces a toast still showing; there is no queue. The text is logged before it is moved away.
void Platform::showToast(std::string text, double seconds) {
  log::info("Toast: " + text);
  toast_ = Toast{std::move(text), seconds};
}

void Platform::advanceToast(double realDelta) {
  if (toast_) {
    toast_->remaining -= realDelta;
    if (toast_->remaining <= 0.0) toast_.reset();
  }
  // Reap the browser launchers we started, and only while there are some:
  // no system call on an ordinary frame, and no other child is touched.
  if (!launchers_.empty()) {
    // With WNOHANG, waitpid gives 0 while the launcher still runs, which keeps it listed. Its pid
    // (it has exited) or -1 (nothing to wait for) drops it.
    std::erase_if(launchers_, [](int pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
  }
}

bool Platform::openUrl(const std::string& url) {
  const bool web = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
  const bool store = url.rfind("market://", 0) == 0;
  if (!web && !store) {
    log::warning("Not opening a URL that is neither web nor store: " + url);
    return false;
  }
  log::info("Open URL: " + url);
  openedUrls_.push_back(url);
  if (!openUrls_) return true;
  // argv, not a shell: the URL can't become a command.
  std::string program = "xdg-open";
  char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  // Success means only that the launcher started. Its pid is kept so that its exit can be
  // collected without blocking here.
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
    log::warning("Could not start the browser for " + url);
    return false;
  }
  launchers_.push_back(pid);
  return true;
}

int Platform::randomRange(int lo, int hi) {
  // The distribution includes both ends, hence hi - 1: (3, 7) draws from 3 to 6. (3, 4) returns 3
  // without advancing the generator.
  if (hi <= lo + 1) return lo;
  return std::uniform_int_distribution<int>(lo, hi - 1)(random_);
}

void Platform::quit() {
  log::info("Quit requested");
  quit_ = true;
}

bool Platform::setDataDir(const std::filesystem::path& dir) {
  std::error_code ec;
  // Asked before create_directories, after which the folder would exist either way.
  const bool existed = std::filesystem::exists(dir, ec);
  std::filesystem::create_directories(dir, ec);
  // A folder we make holds the player's progress: theirs alone. One that
  // was there keeps the permissions its owner gave it.
  if (!existed && !ec) std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
  if (ec) {
    log::error("Cannot create the data folder " + dir.string() + ": " + ec.message());
    return false;
  }
  dataDir_ = dir;
  analytics_.setFile(dir / "analytics.jsonl");
  remoteConfig_.setFile(dir / "remote_config.json");
  remoteConfig_.setCacheFile(dir / "remote_config_cache.json");
  return true;
}

std::filesystem::path Platform::defaultDataDir() {
  // A variable that is set but empty counts as unset. The last resort is relative to the working
  // directory.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "stuntline";
  if (const char* home = std::getenv("HOME"); home && *home) {
    return std::filesystem::path(home) / ".local" / "share" / "stuntline";
  }
  return std::filesystem::path("stuntline-data");
}

}  // namespace sl
