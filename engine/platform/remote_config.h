#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace sl {

// The remote-configuration service: ints by key. Values come from, weakest
// first, a local file (a JSON object, re-read whenever it changes), the last
// download (kept in the data folder, so a start without the network still
// knows it), and values a script sets. Every read asks afresh; a missing
// value, or one that is not a whole number, reads as the caller's default.
class RemoteConfig {
 public:
  void setFile(const std::filesystem::path& path);
  const std::filesystem::path& file() const { return file_; }
  // Where a download's values are kept between runs; read at once.
  void setCacheFile(const std::filesystem::path& path);

  // A downloaded JSON object: replaces the previous download and is cached.
  // False (and nothing changes) when it is not a JSON object.
  bool applyDownload(std::string_view body);
  void set(const std::string& key, const std::string& value);
  void clearOverrides() { overrides_.clear(); }

  int getInt(std::string_view key, int fallback = 0);

 private:
  void refreshFile();
  int toInt(std::string_view key, const nlohmann::json& v, int fallback);

  std::filesystem::path file_, cache_;
  std::optional<std::filesystem::file_time_type> fileTime_;
  std::map<std::string, std::string, std::less<>> overrides_;
  nlohmann::json fileValues_, downloaded_;  // each layer an object, or null
  std::set<std::string> warned_;         // bad values are logged once each
};

}  // namespace sl
