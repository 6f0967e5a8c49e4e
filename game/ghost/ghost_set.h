#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace game {

// The files of one run (the body and every wheel) are replaced together:
// all are written to temporaries and synced, then a small manifest naming
// each file's size and checksum is renamed into place (the moment the new
// set counts), then the temporaries are renamed over the old files. A
// reader uses the files only when they match the manifest, finishing the
// renames a crash cut short; a crash before the manifest leaves the old set.
// The ghost files themselves keep their format: other readers need nothing
// but the files.

// One file of a set: where it goes and its complete contents.
struct GhostSetFile {
  std::filesystem::path path;
  std::vector<uint8_t> bytes;
};

// <folder>/<GhostName><level>.set
std::filesystem::path ghostSetManifest(const std::filesystem::path& persistentFolder, std::string_view GhostName,
                                       int level);

// Writes every file of the set, all in the manifest's folder. False (logged)
// when the new set could not be stored; the old set is then still whole.
// Safe to call from any thread as long as one set is written by one caller.
bool writeGhostSet(const std::filesystem::path& manifest, std::span<const GhostSetFile> files);

enum class GhostSetState {
  NoManifest,  // files from before sets, or from another program: read each as it is
  Complete,    // every file matches its manifest
  Incomplete,  // a file is missing or differs: none of the set may be used
};

// Finishes an interrupted replacement and tells whether the manifest's set
// may be used. Each file's checksum is worked out once per version of the file.
GhostSetState checkGhostSet(const std::filesystem::path& manifest);

// At start, before anything reads ghosts: finishes every interrupted set in
// the folder and removes the temporaries that no manifest needs.
void tidyGhostFolder(const std::filesystem::path& persistentFolder);

}  // namespace game
