/*
 * Holds one text table per language and looks keys up in the current one, falling back to English
 * and then to the key itself. names_ and tables_ run in parallel with English at index 0, and
 * current_ indexes both. of() installs the system on first use, loads the tables and restores the
 * stored language. setLanguage() stores a new choice and refreshes the LocalizedText components in
 * live_, which join it on enable and leave it on disable.
 */
#include "engine/platform/localization.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/platform/assets.h"
#include "engine/store/store_system.h"
#include "engine/ui/label.h"

namespace sl {
namespace {

PrefStore& storeOf(Engine& engine) {
  StoreSystem& s = engine.install<StoreSystem>();
  // An in-memory store stands in when none is open, so the language can be read and written either
  // way.
  if (!s.store().isOpen()) s.store().openInMemory();
  return s.store();
}

}  // namespace

Localization::Localization(Engine& engine) : engine_(engine) {}

Localization::~Localization() = default;

Localization& Localization::of(Engine& engine) {
  // Loading and restoring belong to the first call; later ones return the installed system as it
  // is.
  if (Localization* l = find(engine)) return *l;
  Localization& l = engine.install<Localization>();
  l.load();
  l.restoreStored();
  return l;
}

Localization* Localization::find(const Engine& engine) { return engine.system<Localization>(); }

// A bad entry costs only itself: it is logged and skipped while the others load. Without a usable
// index, an empty list still goes to setTables(), which then supplies a bare English entry.
void Localization::load(std::string_view indexFile) {
  std::vector<std::pair<std::string, std::map<std::string, std::string, std::less<>>>> tables;
  const std::string where(indexFile);
  std::optional<nlohmann::json> index = Assets::loadJson(indexFile);
  const nlohmann::json* list = nullptr;
  if (index) {
    JsonReader r(*index, where);
    list = r.array("languages");
    if (!r.ok()) log::error(r.error());
  }
  if (list) {
    for (size_t i = 0; i < list->size(); ++i) {
      // Names the entry in its errors, so a fault in the third one is reported under
      // "languages[2]".
      const std::string entryWhere = where + " languages[" + std::to_string(i) + "]";
      JsonReader e((*list)[i], entryWhere);
      std::string name = e.string("name");
      std::string file = e.string("file");
      if (!e.ok()) {
        log::error(e.error());
        continue;
      }
      std::optional<nlohmann::json> table = Assets::loadJson(file);
      if (!table) continue;  // already logged
      JsonReader t(*table, file);
      std::string native = t.string("languageName");
      const nlohmann::json* texts = t.object("texts");
      if (!t.ok() || !texts) {
        log::error(t.error());
        continue;
      }
      std::map<std::string, std::string, std::less<>> map;
      for (auto it = texts->begin(); it != texts->end(); ++it) {
        if (it.value().is_string()) {
          map[it.key()] = it.value().get<std::string>();
        } else {
          log::error(file + ": texts." + it.key() + " is not a string; left out");
        }
      }
      // setTables() takes the native name from this key. Set after the loop, it replaces a text of
      // the same key.
      map["languageName"] = std::move(native);
      tables.emplace_back(std::move(name), std::move(map));
    }
  }
  setTables(std::move(tables));
}

void Localization::setTables(
    std::vector<std::pair<std::string, std::map<std::string, std::string, std::less<>>>> tables) {
  names_.clear();
  tables_.clear();
  for (auto& [name, texts] : tables) {
    // names_ grows as this loop runs, so the check sees the earlier entries of the same list.
    if (hasLanguage(name)) {
      log::error("Localization: language " + name + " is listed twice; the first table is kept");
      continue;
    }
    Table t;
    auto native = texts.find(std::string_view("languageName"));
    // Copied before texts is moved into the table below; without a native name the listed one
    // serves.
    t.nativeName = native != texts.end() ? native->second : name;
    t.texts = std::move(texts);
    names_.push_back(name);
    tables_.push_back(std::move(t));
  }
  auto english = std::find(names_.begin(), names_.end(), kEnglish);
  if (english == names_.end()) {
    log::error("Localization: no English table; texts show their keys");
    names_.insert(names_.begin(), std::string(kEnglish));
    // The empty table keeps index 0 valid for text() and hasKey(), which read it unconditionally.
    tables_.insert(tables_.begin(), Table{std::string(kEnglish), {}});
  } else if (english != names_.begin()) {
    // English is the fallback and the first entry of every language list.
    const size_t i = static_cast<size_t>(english - names_.begin());
    // Moves English to the front and keeps the order of the rest: German, French, English becomes
    // English, German, French. Both lists must turn alike, or names would point at the wrong
    // tables.
    std::rotate(names_.begin(), names_.begin() + static_cast<std::ptrdiff_t>(i),
                names_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    std::rotate(tables_.begin(), tables_.begin() + static_cast<std::ptrdiff_t>(i),
                tables_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
  }
  // The old index may not fit the new tables, so English becomes current; of() applies the stored
  // choice afterwards. Clearing reported_ lets missing texts be logged anew.
  current_ = 0;
  reported_.clear();
  ++revision_;
}

bool Localization::hasLanguage(std::string_view name) const {
  return std::find(names_.begin(), names_.end(), name) != names_.end();
}

std::string Localization::nativeName(std::string_view language) const {
  auto it = std::find(names_.begin(), names_.end(), language);
  if (it == names_.end()) return std::string(language);
  return tables_[static_cast<size_t>(it - names_.begin())].nativeName;
}

bool Localization::setLanguage(std::string_view name) {
  auto it = std::find(names_.begin(), names_.end(), name);
  if (it == names_.end()) {
    log::error("Localization: unknown language \"" + std::string(name) + "\"; keeping " + language());
    return false;
  }
  current_ = static_cast<size_t>(it - names_.begin());
  ++revision_;
  storeOf(engine_).setString(kStoreKey, name);
  // Copy: a refresh may enable or disable other labels.
  std::vector<Ref<LocalizedText>> live = live_;
  for (auto& ref : live) {
    if (LocalizedText* t = ref.get()) t->refresh();
  }
  return true;
}

std::string Localization::text(std::string_view key) const {
  const auto& table = tables_[current_].texts;
  if (auto it = table.find(key); it != table.end()) return it->second;
  const auto& english = tables_[0].texts;
  auto en = english.find(key);
  std::string report = language() + "\n" + std::string(key);
  // Each pair of language and key is logged once, however often the text is asked for.
  if (!reported_.count(report)) {
    reported_.insert(report);
    // A warning means English can step in. When English is already current or lacks the key too,
    // the caller gets the key itself, which is logged as an error.
    if (current_ != 0 && en != english.end()) {
      log::warning("Localization: no " + language() + " text for \"" + std::string(key) + "\"; using English");
    } else {
      log::error("Localization: no text for \"" + std::string(key) + "\"");
    }
  }
  return en != english.end() ? en->second : std::string(key);
}

// Asks the English table whatever the current language, so a key found just in another language
// counts as absent.
bool Localization::hasKey(std::string_view key) const { return tables_[0].texts.count(key) > 0; }

std::string Localization::fill(std::string pattern, const std::vector<std::string>& args) {
  // Slots count from 0: "{0} of {1}" with 3 and 10 gives "3 of 10". A slot with no argument stays
  // as written.
  for (size_t i = 0; i < args.size(); ++i) {
    // GCC 12 takes "text" + std::string&& for an overlapping copy (-Wrestrict,
    // a known false positive at -O2 and above).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
    const std::string slot = "{" + std::to_string(i) + "}";
#pragma GCC diagnostic pop
    // The search resumes behind the inserted text, so an argument containing its own slot is not
    // expanded again, which would never end.
    for (size_t at = pattern.find(slot); at != std::string::npos; at = pattern.find(slot, at + args[i].size())) {
      pattern.replace(at, slot.size(), args[i]);
    }
  }
  return pattern;
}

std::string Localization::format(std::string_view key, const std::vector<std::string>& args) const {
  return fill(text(key), args);
}

void Localization::listen(LocalizedText* text) {
  for (auto& ref : live_) {
    // A component already listed is not added twice, so a language change refreshes it once.
    if (ref.get() == text) return;
  }
  live_.erase(std::remove_if(live_.begin(), live_.end(), [](const Ref<LocalizedText>& r) { return !r; }),
              live_.end());
  live_.emplace_back(text);
}

void Localization::forget(LocalizedText* text) {
  live_.erase(std::remove_if(live_.begin(), live_.end(),
                             [text](const Ref<LocalizedText>& r) { return !r || r.get() == text; }),
              live_.end());
}

void Localization::restoreStored() {
  const std::string stored = storeOf(engine_).getString(kStoreKey);
  // After loading, English is current, so a stored English needs neither another write nor a
  // refresh.
  if (stored.empty() || stored == language()) return;
  if (!hasLanguage(stored)) {
    log::error("Localization: stored language \"" + stored + "\" is unknown; using " + language());
    // The stored name is left as it is, so it applies again on a later start that has its table.
    return;
  }
  setLanguage(stored);
}

void LocalizedText::setKey(std::string key) {
  key_ = std::move(key);
  // Hidden labels too: they show the current language when they appear.
  refresh();
}

void LocalizedText::setArgs(std::vector<std::string> args) {
  args_ = std::move(args);
  refresh();
}

void LocalizedText::refresh() {
  // setKey() and setArgs() can run before onEnable() has set the owner, so it is looked up here as
  // well.
  if (!owner_) owner_ = &Localization::of(engine());
  if (Label* label = object().get<Label>()) label->setText(owner_->format(key_, args_));
}

void LocalizedText::onEnable() {
  owner_ = &Localization::of(engine());
  owner_->listen(this);
  // A disabled component is not in live_ and misses language changes, so it catches up here.
  refresh();
}

void LocalizedText::onDisable() {
  // find() instead of of(), so that disabling does not install and load a Localization just to
  // leave its list.
  if (Localization* l = Localization::find(engine())) l->forget(this);
}

}  // namespace sl
