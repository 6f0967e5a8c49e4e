/*
 * Resolves asset names against one process-wide root folder, parses the JSON found there and reads
 * typed fields from it. A missing or wrongly typed field does not throw: the reader returns a
 * zero, empty or null value and records an error. Callers can therefore read several fields in a
 * row and check ok() once afterwards; logging the recorded error is left to them.
 */
#include "engine/platform/assets.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"

namespace sl {
namespace {

std::filesystem::path& rootPath() {
  // The initialiser runs once, on first use, so the environment variable is read only then. A
  // non-empty value wins over the compiled-in folder. setRoot() later writes through the returned
  // reference.
  static std::filesystem::path p = [] {
    if (const char* env = std::getenv("STUNTLINE_ASSETS"); env && *env) return std::filesystem::path(env);
#ifdef STUNTLINE_ASSETS_DIR
    return std::filesystem::path(STUNTLINE_ASSETS_DIR);
#else
    return std::filesystem::path("assets");
#endif
  }();
  return p;
}

}  // namespace

void Assets::setRoot(std::filesystem::path root) { rootPath() = std::move(root); }
const std::filesystem::path& Assets::root() { return rootPath(); }

std::optional<nlohmann::json> Assets::loadJson(std::string_view name) {
  const std::filesystem::path path = root() / std::string(name);
  std::error_code ec;
  std::ifstream in(path, std::ios::binary);
  // Opening a folder as a stream can succeed, so the file type is checked as well; passing ec
  // makes that check return false instead of throwing.
  if (!std::filesystem::is_regular_file(path, ec) || !in) {
    log::error("Asset file missing: " + path.string());
    return std::nullopt;
  }
  // Read whole first: the parser reading the stream itself lets a read
  // error (a folder under the name) escape as an exception.
  std::stringstream text;
  text << in.rdbuf();
  // The false argument turns parse exceptions off: a syntax error gives a discarded value instead.
  nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
  if (j.is_discarded()) {
    log::error("Asset file is not valid JSON: " + path.string());
    return std::nullopt;
  }
  return j;
}

const nlohmann::json* JsonReader::find(std::string_view field, const char* type) {
  if (!j_.is_object()) {
    fail(where_ + ": not an object");
    return nullptr;
  }
  auto it = j_.find(std::string(field));
  if (it == j_.end()) {
    fail(where_ + ": missing field \"" + std::string(field) + "\"");
    return nullptr;
  }
  (void)type;
  // Points into the caller's document, which j_ merely references, so that document must outlive
  // the reader and this pointer.
  return &*it;
}

void JsonReader::fail(const std::string& message) {
  // The first message is kept and later ones are dropped; ok_ never returns to true.
  if (ok_) error_ = message;
  ok_ = false;
}

std::string JsonReader::string(std::string_view field) {
  const nlohmann::json* v = find(field, "string");
  if (!v) return {};
  if (!v->is_string()) {
    fail(where_ + ": field \"" + std::string(field) + "\" must be a string");
    return {};
  }
  return v->get<std::string>();
}

int JsonReader::integer(std::string_view field) {
  const nlohmann::json* v = find(field, "integer");
  if (!v) return 0;
  // Refuses 3.0 as well as 3.5, since the parser stores a number written with a fraction as a
  // float.
  if (!v->is_number_integer()) {
    fail(where_ + ": field \"" + std::string(field) + "\" must be a whole number");
    return 0;
  }
  return v->get<int>();
}

float JsonReader::number(std::string_view field) {
  const nlohmann::json* v = find(field, "number");
  if (!v) return 0.0f;
  if (!v->is_number()) {
    fail(where_ + ": field \"" + std::string(field) + "\" must be a number");
    return 0.0f;
  }
  return v->get<float>();
}

bool JsonReader::boolean(std::string_view field) {
  const nlohmann::json* v = find(field, "boolean");
  if (!v) return false;
  if (!v->is_boolean()) {
    fail(where_ + ": field \"" + std::string(field) + "\" must be true or false");
    return false;
  }
  return v->get<bool>();
}

const nlohmann::json* JsonReader::array(std::string_view field) {
  const nlohmann::json* v = find(field, "array");
  if (v && !v->is_array()) {
    fail(where_ + ": field \"" + std::string(field) + "\" must be a list");
    return nullptr;
  }
  return v;
}

const nlohmann::json* JsonReader::object(std::string_view field) {
  const nlohmann::json* v = find(field, "object");
  if (v && !v->is_object()) {
    fail(where_ + ": field \"" + std::string(field) + "\" must be an object");
    return nullptr;
  }
  return v;
}

}  // namespace sl
