#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace sl {

// Scene settings live in JSON files in the assets folder. Readers report the
// file and the field of any problem in one log line and fall back.
class Assets {
 public:
  static void setRoot(std::filesystem::path root);
  static const std::filesystem::path& root();

  // Parses assets/<name>; logs and returns nothing when missing or broken.
  static std::optional<nlohmann::json> loadJson(std::string_view name);
};

// Field readers that name the file and field when a value is missing or of
// the wrong type.
class JsonReader {
 public:
  JsonReader(const nlohmann::json& j, std::string where) : j_(j), where_(std::move(where)) {}
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

  std::string string(std::string_view field);
  int integer(std::string_view field);
  float number(std::string_view field);
  bool boolean(std::string_view field);
  const nlohmann::json* array(std::string_view field);
  const nlohmann::json* object(std::string_view field);
  void fail(const std::string& message);

 private:
  const nlohmann::json* find(std::string_view field, const char* type);
  const nlohmann::json& j_;
  std::string where_;
  bool ok_ = true;
  std::string error_;
};

}  // namespace sl
