#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/ref.h"

namespace sl {

class Label;
class LocalizedText;

// Languages by name, each with a string table from the assets
// (strings/languages.json lists them; the first is English). Switching the
// language re-renders every shown LocalizedText at once. A key the current
// language lacks falls back to English, with one log line per language and
// key. The language chosen last is kept in the store, so the next start
// speaks it from the first frame.
//
// One per engine: Localization::of(engine) installs and loads it on first use.
class Localization : public EngineSystem {
 public:
  static constexpr std::string_view kEnglish = "English";
  static constexpr std::string_view kIndexFile = "strings/languages.json";
  // The localization's own store key: the name of the language in use.
  static constexpr std::string_view kStoreKey = "Localization.Language";

  explicit Localization(Engine& engine);
  ~Localization() override;

  static Localization& of(Engine& engine);
  static Localization* find(const Engine& engine);

  // Reads the index and every table it names; a table that is missing or
  // broken is logged and left out. English always exists (empty if its
  // table is gone, so every text falls back to its key).
  void load(std::string_view indexFile = kIndexFile);
  // Tables given directly (tests); entry 0 must be English.
  void setTables(std::vector<std::pair<std::string, std::map<std::string, std::string, std::less<>>>> tables);

  const std::vector<std::string>& languages() const { return names_; }
  bool hasLanguage(std::string_view name) const;
  const std::string& language() const { return names_[current_]; }
  // The language's name in its own words ("Deutsch"), for language lists.
  std::string nativeName(std::string_view language) const;

  // An unknown name is logged and changes nothing (false).
  bool setLanguage(std::string_view name);
  // Counts switches; labels compare it to know when to re-render.
  uint64_t revision() const { return revision_; }

  // The current language's text for key, else English's, else the key.
  std::string text(std::string_view key) const;
  // Whether English (so every language, through the fallback) has the key.
  bool hasKey(std::string_view key) const;
  // The key's text with "{0}", "{1}", ... replaced by args in order: numbers
  // and names sit where each language's grammar puts them.
  std::string format(std::string_view key, const std::vector<std::string>& args) const;
  static std::string fill(std::string pattern, const std::vector<std::string>& args);

 private:
  friend class LocalizedText;
  struct Table {
    std::string nativeName;
    std::map<std::string, std::string, std::less<>> texts;
  };
  void listen(LocalizedText* text);
  void forget(LocalizedText* text);
  void restoreStored();

  Engine& engine_;
  std::vector<std::string> names_{std::string(kEnglish)};
  std::vector<Table> tables_{Table{}};
  size_t current_ = 0;
  uint64_t revision_ = 0;
  std::vector<Ref<LocalizedText>> live_;
  mutable std::set<std::string, std::less<>> reported_;
};

// Makes the Label on its object show the text of a key in the current
// language, and re-render when the language changes. Labels whose text the
// game writes itself carry no key.
class LocalizedText : public Component {
 public:
  LocalizedText() = default;
  explicit LocalizedText(std::string key) : key_(std::move(key)) {}

  const std::string& key() const { return key_; }
  void setKey(std::string key);
  // Values for the text's "{0}", "{1}", ... placeholders.
  void setArgs(std::vector<std::string> args);
  // Writes the key's text into the label now.
  void refresh();

  void onEnable() override;
  void onDisable() override;

 private:
  std::string key_;
  std::vector<std::string> args_;
  Localization* owner_ = nullptr;
};

}  // namespace sl
