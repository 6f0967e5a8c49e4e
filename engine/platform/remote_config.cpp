/*
 * Answers integer lookups from three layers: script overrides, then the last download, then a
 * local file. The first layer that holds the key decides, and toInt turns its value into an int or
 * the caller's fallback. The download and file layers are either a JSON object or null, which
 * object() ensures, so a broken source acts like an empty one. The file is checked for changes
 * during lookups; the cache is read only when its path is set.
 */
#include "engine/platform/remote_config.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"

namespace sl {
namespace {

// A file that can't be opened reads as empty text, which object() then turns into null.
std::string readAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return {};
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The object in text, or null when it is none.
nlohmann::json object(std::string_view text) {
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  return j.is_object() ? j : nlohmann::json();
}

// Writes a sibling file and renames it over p, so a failed write leaves the old contents in place.
// The inner scope closes the stream before the rename.
bool writeAtomically(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::path tmp = p;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!(out << text)) return false;
  }
  std::error_code ec;
  std::filesystem::rename(tmp, p, ec);
  return !ec;
}

}  // namespace

void RemoteConfig::setFile(const std::filesystem::path& path) {
  file_ = path;
  // Forgetting the time forces a read at the next lookup, even if the new file has the same time
  // as the old one.
  fileTime_.reset();
  fileValues_ = nullptr;
}

void RemoteConfig::setCacheFile(const std::filesystem::path& path) {
  cache_ = path;
  if (path.empty()) return;
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return;
  nlohmann::json j = object(readAll(path));
  if (j.is_null()) {
    log::warning("RemoteConfig: the cached values in " + path.string() + " are not a JSON object; ignored");
    return;
  }
  downloaded_ = std::move(j);
}

bool RemoteConfig::applyDownload(std::string_view body) {
  nlohmann::json j = object(body);
  if (j.is_null()) {
    log::warning("RemoteConfig: the download is not a JSON object; keeping the last values");
    return false;
  }
  downloaded_ = std::move(j);
  // The new values are already in use here, so a failed cache write costs only the next start, and
  // the result is still true.
  if (!cache_.empty() && !writeAtomically(cache_, downloaded_.dump())) {
    log::warning("RemoteConfig: cannot cache the download in " + cache_.string());
  }
  return true;
}

void RemoteConfig::set(const std::string& key, const std::string& value) { overrides_[key] = value; }

void RemoteConfig::refreshFile() {
  if (file_.empty()) return;
  std::error_code ec;
  auto t = std::filesystem::last_write_time(file_, ec);
  if (ec) {
    fileValues_ = nullptr;
    fileTime_.reset();
    return;
  }
  if (fileTime_ && *fileTime_ == t) return;
  // Noted before parsing, so a broken file is read and logged once per change, not at every
  // lookup.
  fileTime_ = t;
  fileValues_ = object(readAll(file_));
  if (fileValues_.is_null()) {
    log::warning("RemoteConfig: " + file_.string() + " is not a JSON object; its values are ignored");
  }
}

int RemoteConfig::toInt(std::string_view key, const nlohmann::json& v, int fallback) {
  if (v.is_number_integer()) {
    const auto n = v.get<long long>();
    if (n >= INT32_MIN && n <= INT32_MAX) return static_cast<int>(n);
  } else if (v.is_string()) {
    // Remote values often travel as text.
    const std::string& s = v.get_ref<const std::string&>();
    int n = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), n);
    // The whole text must be the number: "12" reads 12, while "12.5", "12x" and "" give the
    // fallback.
    if (r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty()) return n;
  }
  const std::string what = std::string(key) + "=" + v.dump();
  // The set holds key and value together, so a different bad value for the same key is logged
  // again.
  if (warned_.insert(what).second) {
    log::warning("RemoteConfig: \"" + std::string(key) + "\" is " + v.dump() + ", not a whole number; it reads " +
                 std::to_string(fallback));
  }
  return fallback;
}

int RemoteConfig::getInt(std::string_view key, int fallback) {
  // A bad override yields the fallback; it does not fall through to the weaker layers.
  if (auto it = overrides_.find(key); it != overrides_.end()) return toInt(key, nlohmann::json(it->second), fallback);
  refreshFile();
  for (const nlohmann::json* layer : {&downloaded_, &fileValues_}) {
    if (!layer->is_object()) continue;
    if (auto it = layer->find(std::string(key)); it != layer->end()) return toInt(key, *it, fallback);
  }
  return fallback;
}

}  // namespace sl
