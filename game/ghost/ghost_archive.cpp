/*
 * Packs one recorded run, the body's file and its wheels' files, into a single byte archive, and
 * turns such an archive into a rival to race. exportGhostArchive() gathers a run from the data
 * folder and writeGhostArchive() serializes it. At the other end readGhostArchive() checks the
 * bytes, installRivalGhost() stores the files in a subfolder under a fixed rival name, and
 * loadRivalInfo() reads back the details. Files sit in fixed slots, body first, and ownNames()
 * ties each slot to a name. Installing does not repeat the checks, so bytes from elsewhere go
 * through readGhostArchive() first.
 */
#include "game/ghost/ghost_archive.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <sys/stat.h>

#include "engine/core/log.h"
#include "engine/serial/nrbf_reader.h"
#include "engine/vehicle/vehicle_controller.h"
#include "game/ghost/durable_file.h"
#include "game/ghost/ghost_list.h"
#include "game/ghost/ghost_set.h"
#include "game/prefabs/vehicle_models.h"

namespace game {
namespace {

namespace fs = std::filesystem;

constexpr char kMagic[8] = {'S', 'L', 'G', 'H', 'O', 'S', 'T', '\0'};
// The level message in readGhostArchive() spells this number out, so the two change together.
constexpr int kLevels = 30;
constexpr float kMaxSeconds = 24.0f * 3600.0f;
constexpr std::string_view kInfoMagic = "stuntline rival 1";
constexpr size_t kInfoCap = 4096;

// 64-bit FNV-1a: xor first, then multiply, relying on unsigned wrap-around. Writer and reader
// share it, so a change here makes existing archives read as damaged.
uint64_t fnv1a(std::span<const uint8_t> bytes) {
  uint64_t h = 14695981039346656037ull;
  for (uint8_t b : bytes) {
    h ^= b;
    h *= 1099511628211ull;
  }
  return h;
}

// Low byte first on any machine: 0x0102 in 2 bytes goes out as 02 01.
void put(std::vector<uint8_t>& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The length takes one byte, so the text may be at most 255 bytes; callers cut it to its cap
// beforehand.
void putText(std::vector<uint8_t>& out, std::string_view s) {
  put(out, s.size(), 1);
  out.insert(out.end(), s.begin(), s.end());
}

// Reads little-endian fields, each checked against what is left.
struct Cursor {
  std::span<const uint8_t> bytes;
  size_t at = 0;

  // Compared by subtraction so that a huge n cannot overflow at + n. The difference cannot wrap,
  // because at moves only after a check has passed.
  bool has(size_t n) const { return n <= bytes.size() - at; }
  bool number(uint64_t& v, int n) {
    // On failure neither v nor at has changed.
    if (!has(static_cast<size_t>(n))) return false;
    v = 0;
    for (int i = 0; i < n; ++i) v |= static_cast<uint64_t>(bytes[at + static_cast<size_t>(i)]) << (8 * i);
    at += static_cast<size_t>(n);
    return true;
  }
  bool text(std::string& s, size_t cap) {
    uint64_t n = 0;
    // On failure the length byte may already be consumed, so the caller has to give up rather than
    // read on.
    if (!number(n, 1) || n > cap || !has(n)) return false;
    s.assign(reinterpret_cast<const char*>(bytes.data() + at), n);
    at += n;
    return true;
  }
};

// The names the slots' files have in our own data folder.
std::array<std::string, GhostArchive::kFileCount> ownNames(std::string_view ghostName, int level) {
  std::array<std::string, GhostArchive::kFileCount> names;
  // Slot 0 is the body; the wheels follow in kWheelNames order. The empty folder leaves bare file
  // names, which is what an archive stores.
  names[0] = ghostBodyFile({}, ghostName, level).string();
  for (size_t w = 0; w < sl::VehicleController::kWheelNames.size(); ++w) {
    names[w + 1] = ghostWheelFile({}, ghostName, sl::VehicleController::kWheelNames[w], level).string();
  }
  return names;
}

const VehicleModel* findVehicle(std::string_view name) {
  for (const VehicleModel& v : vehicleModels()) {
    if (v.name == name) return &v;
  }
  return nullptr;
}

bool pathLike(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return true;
  for (char c : name) {
    // The cast matters where char is signed: the byte 0xC3 would be -61 there, below 0x20, and an
    // ordinary UTF-8 name would count as a path.
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
  }
  return false;
}

// Frames in each file, or false with the file's slot and the reason.
bool readInner(const GhostArchive& a, std::array<size_t, GhostArchive::kFileCount>& frames, std::string& why) {
  // Each file is decoded in full to prove it readable and to count its frames; the shots
  // themselves are dropped. The first failing slot ends the check.
  for (size_t i = 0; i < GhostArchive::kFileCount; ++i) {
    sl::nrbf::ReadError e;
    bool ok = false;
    if (i == 0) {
      std::vector<GhostShot> shots;
      ok = readGhostList(a.files[i], shots, e);
      frames[i] = shots.size();
    } else {
      std::vector<GhostShot1> shots;
      ok = readGhostList(a.files[i], shots, e);
      frames[i] = shots.size();
    }
    if (!ok) {
      why = "its file " + a.names[i] + " is no ghost recording (offset " + std::to_string(e.offset) + ": " +
            e.reason + ")";
      return false;
    }
  }
  return true;
}

float runSeconds(std::span<const uint8_t> body) {
  std::vector<GhostShot> shots;
  sl::nrbf::ReadError e;
  if (!readGhostList(body, shots, e) || shots.size() < 2) return 0.0f;
  // Time marks are in milliseconds: 2000 for the first shot and 65500 for the last give 63.5
  // seconds.
  const float s = (shots.back().timeMark - shots.front().timeMark) / 1000.0f;
  // Marks that run backwards clamp to 0. The finite test comes first because clamp would let a NaN
  // through.
  return std::isfinite(s) ? std::clamp(s, 0.0f, kMaxSeconds) : 0.0f;
}

// Decodes one UTF-8 sequence at s[i]; 0 when it is not valid.
size_t utf8Length(std::string_view s, size_t i, uint32_t& cp) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  // The top bits of the lead byte give the length. For C3 A9, n is 2, the lead byte leaves 3, and
  // the next byte makes it (3 << 6) | 0x29 = 0xE9.
  size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  cp = n == 1 ? c : n == 2 ? (c & 0x1fu) : n == 3 ? (c & 0x0fu) : (c & 0x07u);
  for (size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xc0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3fu);
  }
  static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  // A code point below kMin[n] was written longer than it needs, as C0 80 is for 0. UTF-8 forbids
  // that, as it does surrogates and values above 0x10FFFF.
  if (cp < kMin[n] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
  return n;
}

}  // namespace

std::string cleanShownName(std::string_view text) {
  std::string out;
  size_t shown = 0;
  for (size_t i = 0; i < text.size() && shown < kMaxShownName;) {
    uint32_t cp = 0;
    const size_t n = utf8Length(text, i, cp);
    // An invalid byte is skipped alone and decoding resumes at the next one. The cap counts code
    // points, not bytes, so no character is cut in half.
    if (n == 0) {
      ++i;
      continue;
    }
    // C0, DEL, C1, and the line and paragraph separators.
    const bool control = cp < 0x20 || (cp >= 0x7f && cp <= 0x9f) || cp == 0x2028 || cp == 0x2029;
    // Leading spaces are dropped without counting towards the cap.
    if (!control && !(out.empty() && cp == ' ')) {
      out.append(text.substr(i, n));
      ++shown;
    }
    i += n;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// GCC 12 sees the vector that assign() just filled as too small for what
// follows (-Warray-bounds, -Wstringop-overflow: known false positives at -O2
// and above).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
void writeGhostArchive(const GhostArchive& a, std::vector<uint8_t>& out) {
  // The order is magic, version, level, vehicle, seconds, player name and file count, then for
  // each file its name, size, checksum and bytes, and last a checksum of the whole.
  // readGhostArchive() expects the same order and widths, so the two change together.
  out.assign(std::begin(kMagic), std::end(kMagic));
  put(out, GhostArchive::kVersion, 2);
  put(out, static_cast<uint64_t>(a.level), 2);
  putText(out, a.vehicle.substr(0, GhostArchive::kMaxVehicleBytes));
  uint32_t bits = 0;
  // The float travels as its bit pattern, so the reader gets exactly the same value.
  std::memcpy(&bits, &a.seconds, sizeof bits);
  put(out, bits, 4);
  putText(out, a.playerName.substr(0, GhostArchive::kMaxNameBytes));
  put(out, GhostArchive::kFileCount, 1);
  for (size_t i = 0; i < GhostArchive::kFileCount; ++i) {
    putText(out, a.names[i].substr(0, GhostArchive::kMaxFileNameBytes));
    put(out, a.files[i].size(), 4);
    put(out, fnv1a(a.files[i]), 8);
    out.insert(out.end(), a.files[i].begin(), a.files[i].end());
  }
  // Computed before its own eight bytes are appended, so it covers everything ahead of them.
  put(out, fnv1a(out), 8);
}
#pragma GCC diagnostic pop

// A false return can leave the archive partly filled, so its fields count only after true.
bool readGhostArchive(std::span<const uint8_t> bytes, GhostArchive& a, std::string& why) {
  if (bytes.size() > GhostArchive::kCap) {
    why = "the file is " + std::to_string(bytes.size()) + " bytes, more than any ghost can be";
    return false;
  }
  // The least size, 8 + 8 = 16 bytes, also keeps the subtractions of 8 below from wrapping.
  if (bytes.size() < sizeof kMagic + 8 || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
    why = "it is not a shared ghost";
    return false;
  }
  // The checksum first: a damaged file is reported as damaged, whatever
  // field the damage landed in.
  Cursor tail{bytes, bytes.size() - 8};
  uint64_t sum = 0;
  tail.number(sum, 8);
  if (sum != fnv1a(bytes.first(bytes.size() - 8))) {
    why = "it is damaged (checksum mismatch)";
    return false;
  }
  // This view leaves out the trailing checksum, so no field can read into it.
  Cursor c{bytes.first(bytes.size() - 8), sizeof kMagic};
  uint64_t version = 0, level = 0, bits = 0, count = 0;
  if (!c.number(version, 2)) {
    why = "it is cut short";
    return false;
  }
  // Tested before the other fields, since another version may lay them out differently.
  if (version != GhostArchive::kVersion) {
    why = "it is of version " + std::to_string(version) + "; this game reads version " +
          std::to_string(GhostArchive::kVersion);
    return false;
  }
  if (!c.number(level, 2) || !c.text(a.vehicle, GhostArchive::kMaxVehicleBytes) || !c.number(bits, 4) ||
      !c.text(a.playerName, GhostArchive::kMaxNameBytes) || !c.number(count, 1)) {
    why = "its header is cut short or too long";
    return false;
  }
  if (level < 1 || level > kLevels) {
    why = "it is for level " + std::to_string(level) + "; the levels are 1 to 30";
    return false;
  }
  a.level = static_cast<int>(level);
  const VehicleModel* vehicle = findVehicle(a.vehicle);
  if (!vehicle) {
    why = "its vehicle \"" + cleanShownName(a.vehicle) + "\" is not one of this game's";
    return false;
  }
  const uint32_t b32 = static_cast<uint32_t>(bits);
  std::memcpy(&a.seconds, &b32, sizeof a.seconds);
  if (!std::isfinite(a.seconds) || a.seconds < 0.0f || a.seconds > kMaxSeconds) {
    why = "its run time is not a time";
    return false;
  }
  if (count != GhostArchive::kFileCount) {
    why = "it holds " + std::to_string(count) + " files; a ghost is 5";
    return false;
  }
  // The names are rebuilt from vehicle and level, and the stored ones must match slot by slot, so
  // files in the wrong order are refused.
  const auto expected = ownNames(vehicle->GhostName, a.level);
  for (size_t i = 0; i < GhostArchive::kFileCount; ++i) {
    uint64_t size = 0, fileSum = 0;
    if (!c.text(a.names[i], GhostArchive::kMaxFileNameBytes)) {
      why = "file " + std::to_string(i + 1) + " has a name that is cut short or too long";
      return false;
    }
    // Such a name would fail the comparison below too; testing it first gives the clearer reason.
    if (pathLike(a.names[i])) {
      why = "file " + std::to_string(i + 1) + " is named \"" + cleanShownName(a.names[i]) + "\", which is a path";
      return false;
    }
    if (a.names[i] != expected[i]) {
      why = "file " + std::to_string(i + 1) + " is named \"" + cleanShownName(a.names[i]) + "\"; expected " +
            expected[i];
      return false;
    }
    if (!c.number(size, 4) || !c.number(fileSum, 8)) {
      why = "file " + a.names[i] + " is cut short";
      return false;
    }
    // The size is only what the archive claims, so it is held against the cap and then against the
    // bytes left before the copy, whose iterators depend on it.
    if (size > kGhostFileCap) {
      why = "file " + a.names[i] + " is " + std::to_string(size) + " bytes, above the ghost file cap";
      return false;
    }
    if (!c.has(size)) {
      why = "file " + a.names[i] + " says " + std::to_string(size) + " bytes but the archive ends first";
      return false;
    }
    a.files[i].assign(c.bytes.begin() + static_cast<long>(c.at), c.bytes.begin() + static_cast<long>(c.at + size));
    c.at += size;
    if (fnv1a(a.files[i]) != fileSum) {
      why = "file " + a.names[i] + " is damaged (checksum mismatch)";
      return false;
    }
  }
  if (c.at != c.bytes.size()) {
    why = "it has " + std::to_string(c.bytes.size() - c.at) + " bytes after its last file";
    return false;
  }
  std::array<size_t, GhostArchive::kFileCount> frames{};
  if (!readInner(a, frames, why)) return false;
  for (size_t i = 1; i < frames.size(); ++i) {
    // Playback takes one shot per frame in each recorder, so files of unequal length could not
    // stay in step to the end.
    if (frames[i] != frames[0]) {
      why = "its files hold runs of different lengths (" + std::to_string(frames[0]) + " and " +
            std::to_string(frames[i]) + " frames)";
      return false;
    }
  }
  return true;
}

bool exportGhostArchive(const fs::path& folder, int level, std::string_view vehicle, std::string_view playerName,
                        GhostArchive& out, std::string& why) {
  const VehicleModel* v = findVehicle(vehicle);
  if (!v || level < 1 || level > kLevels) {
    why = "no such level or vehicle";
    return false;
  }
  // Only Incomplete is refused here; in any other state the loop below finds out whether each file
  // exists.
  if (checkGhostSet(ghostSetManifest(folder, v->GhostName, level)) == GhostSetState::Incomplete) {
    why = "the ghost of level " + std::to_string(level) + " with the " + v->name + " is not whole";
    return false;
  }
  out = GhostArchive{};
  out.level = level;
  out.vehicle = v->name;
  out.playerName = cleanShownName(playerName);
  out.names = ownNames(v->GhostName, level);
  for (size_t i = 0; i < GhostArchive::kFileCount; ++i) {
    const fs::path file = folder / out.names[i];
    std::error_code ec;
    if (!fs::exists(file, ec)) {
      why = "there is no ghost of level " + std::to_string(level) + " with the " + v->name + " (no " +
            out.names[i] + ")";
      return false;
    }
    std::string readWhy;
    if (!readFileCapped(file, kGhostFileCap, out.files[i], readWhy)) {
      why = file.string() + ": " + readWhy;
      return false;
    }
  }
  // A body that cannot be decoded gives 0 here, and readInner() then reports the failure.
  out.seconds = runSeconds(out.files[0]);
  std::array<size_t, GhostArchive::kFileCount> frames{};
  return readInner(out, frames, why);
}

fs::path rivalFolder(const fs::path& folder) { return folder / "rivals"; }

fs::path rivalInfoFile(const fs::path& folder, int level) {
  return rivalFolder(folder) / (std::string(kRivalGhostName) + std::to_string(level) + ".info");
}

bool installRivalGhost(const fs::path& folder, const GhostArchive& a, std::string& why) {
  const fs::path dir = rivalFolder(folder);
  std::error_code ec;
  fs::create_directory(dir, ec);
  // create_directory() gives no error for a folder already there. symlink_status() does not follow
  // links, so a link of that name is refused instead of written through.
  if (ec || !fs::is_directory(fs::symlink_status(dir, ec))) {
    why = "cannot make the folder " + dir.string();
    return false;
  }
  ::chmod(dir.c_str(), 0700);
  std::vector<GhostSetFile> files;
  // The rival name replaces the vehicle's own, so each level has one set of rival file names,
  // whatever the vehicle.
  const auto names = ownNames(kRivalGhostName, a.level);
  for (size_t i = 0; i < GhostArchive::kFileCount; ++i) files.push_back({dir / names[i], a.files[i]});
  char seconds[32];
  // to_chars() ignores the locale and gives text that from_chars() turns back into the same float.
  // It writes no terminator, hence r.ptr as the end.
  auto r = std::to_chars(seconds, seconds + sizeof seconds, a.seconds);
  // One value per line. cleanShownName() drops control characters, so the player name cannot add a
  // line of its own.
  const std::string info = std::string(kInfoMagic) + "\n" + a.vehicle + "\n" + std::string(seconds, r.ptr) + "\n" +
                           cleanShownName(a.playerName) + "\n";
  // The info file goes into the same set as the recordings, so one manifest check covers them all.
  files.push_back({rivalInfoFile(folder, a.level), std::vector<uint8_t>(info.begin(), info.end())});
  if (!writeGhostSet(ghostSetManifest(dir, kRivalGhostName, a.level), files)) {
    why = "the rival could not be written to " + dir.string();
    return false;
  }
  // The rivals folder may be new, and its entry lives in the parent, so the parent is synced as
  // well.
  syncFolder(folder);
  return true;
}

bool loadRivalInfo(const fs::path& folder, int level, RivalInfo& out) {
  const fs::path dir = rivalFolder(folder);
  const fs::path info = rivalInfoFile(folder, level);
  std::error_code ec;
  // A missing info file simply means no rival for this level, so nothing is logged.
  if (!fs::exists(info, ec)) return false;
  // Stricter than the export: any state but Complete is refused.
  if (checkGhostSet(ghostSetManifest(dir, kRivalGhostName, level)) != GhostSetState::Complete) {
    sl::log::warning("Rival ghost of level " + std::to_string(level) + " is not whole; it does not race");
    return false;
  }
  std::vector<uint8_t> bytes;
  std::string why;
  if (!readFileCapped(info, kInfoCap, bytes, why)) {
    sl::log::warning("Rival ghost " + info.string() + " unreadable: " + why);
    return false;
  }
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Magic, vehicle, seconds and name, as installRivalGhost() writes them. Each must end in a
  // newline, which is how a short file is noticed. The views point into bytes, so the results are
  // copied out at the end.
  std::array<std::string_view, 4> lines;
  for (std::string_view& l : lines) {
    const size_t nl = text.find('\n');
    if (nl == std::string_view::npos) {
      sl::log::warning("Rival ghost " + info.string() + " is cut short");
      return false;
    }
    l = text.substr(0, nl);
    text.remove_prefix(nl + 1);
  }
  float seconds = 0.0f;
  auto r = std::from_chars(lines[2].data(), lines[2].data() + lines[2].size(), seconds);
  // from_chars() accepts "inf" and "nan", so the finite test is needed. The result is filled in
  // only after these checks pass.
  if (lines[0] != kInfoMagic || !findVehicle(lines[1]) || r.ec != std::errc() || !std::isfinite(seconds)) {
    sl::log::warning("Rival ghost " + info.string() + " is not one of ours");
    return false;
  }
  out.vehicle = std::string(lines[1]);
  out.seconds = seconds;
  out.name = cleanShownName(lines[3]);
  return true;
}

}  // namespace game
