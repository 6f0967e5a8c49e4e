#pragma once

#include <cstdint>
#include <vector>

#include "engine/serial/nrbf.h"

namespace sl::nrbf {

// Serializes the graph reachable from `root` the way .NET's own formatter
// does: ids from one counter in order of discovery (libraries included),
// objects written breadth-first from a queue, a library record just before
// the first record that needs it, a full class record for the first object
// of each class and ClassWithId for the rest, strings inline at their first
// reference, runs of null array elements compressed. Replaces `out`'s
// contents and keeps its capacity.
void writeGraph(const Graph& graph, uint32_t root, std::vector<uint8_t>& out);

}  // namespace sl::nrbf
