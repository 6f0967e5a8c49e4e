#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/serial/nrbf.h"

namespace sl::nrbf {

struct ReadLimits {
  size_t maxBytes = 16u << 20;  // larger input is refused unread
  uint32_t maxDepth = 64;       // records nested inline inside others
  bool allowNonFinite = false;  // NaN and infinities in Single and Double
};

struct ReadError {
  size_t offset = 0;
  std::string reason;
};

struct ReadResult {
  bool ok = false;
  Graph graph;  // valid when ok; graph.root is the root object
  ReadError error;
};

// Parses untrusted bytes. Every length is checked against the bytes that
// remain before anything is allocated, nesting is handled with an explicit
// stack, records are resolved by id after the whole message is read, and a
// duplicate id, an unknown record, a reference to nothing, a cycle, a
// missing MessageEnd or trailing bytes fail the whole read.
ReadResult readGraph(std::span<const uint8_t> bytes, const ReadLimits& limits = {});

}  // namespace sl::nrbf
