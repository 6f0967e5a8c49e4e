#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/serial/nrbf_reader.h"
#include "game/ghost/durable_file.h"
#include "game/ghost/ghost_shot.h"
#include "game/ghost/ghost_shot1.h"

namespace game {

// The code library our files name for the record classes. Kept stable:
// files carry it, and readers elsewhere bind by it.
inline constexpr std::string_view kGhostLibrary =
    "Stuntline.Game, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";

// A list of frames as the platform's generic list: `_items` with exactly one
// entry per frame, `_size`, `_version` 0. Replaces `out`'s contents.
void writeGhostList(std::span<const GhostShot> shots, std::vector<uint8_t>& out);
void writeGhostList(std::span<const GhostShot1> shots, std::vector<uint8_t>& out);
// The same bytes straight into a file as they are made; false when the
// file could not be written.
bool writeGhostList(std::span<const GhostShot> shots, FileSink& file);
bool writeGhostList(std::span<const GhostShot1> shots, FileSink& file);
// The same bytes through the general object-graph writer: slower, and the
// reference the lists above must equal.
void writeGhostListThroughGraph(std::span<const GhostShot> shots, std::vector<uint8_t>& out);
void writeGhostListThroughGraph(std::span<const GhostShot1> shots, std::vector<uint8_t>& out);

// Reads a list written by us or by any other writer of the format: any
// library name, `_items` longer than `_size`, ids in any order. False (with
// the offset and reason) when the bytes are not a list of that record class.
bool readGhostList(std::span<const uint8_t> bytes, std::vector<GhostShot>& out, sl::nrbf::ReadError& error);
bool readGhostList(std::span<const uint8_t> bytes, std::vector<GhostShot1>& out, sl::nrbf::ReadError& error);

}  // namespace game
