#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace game {

// A new file that is ours alone, its bytes synced to disk: never follows a
// link planted under the name, never writes into a file someone else opened.
// A stale file of the same name (a crash) is replaced once. False with `why`
// (path and reason) on any failure.
bool writeNewFile(const std::filesystem::path& path, std::span<const uint8_t> bytes, std::string& why);

// Makes renames and creations in the folder durable.
void syncFolder(const std::filesystem::path& dir);

// The folder a file lives in ("." for a bare name).
std::filesystem::path folderOf(const std::filesystem::path& file);

}  // namespace game
