/*
 * Appends entries to the graph's tables and returns each new entry's index, the handle by which
 * other entries refer to it.
 */
#include "engine/serial/nrbf.h"

#include <cassert>

namespace sl::nrbf {

int ClassLayout::memberIndex(std::string_view member) const {
  for (size_t i = 0; i < memberNames.size(); ++i) {
    if (memberNames[i] == member) return static_cast<int>(i);
  }
  return -1;
}

uint32_t Graph::addLibrary(std::string name) {
  libraries.push_back({0, std::move(name)});
  return static_cast<uint32_t>(libraries.size() - 1);
}

uint32_t Graph::addLayout(ClassLayout layout) {
  // An index from memberIndex() serves both vectors, so names and types must run in parallel.
  assert(layout.memberNames.size() == layout.memberTypes.size());
  layouts.push_back(std::move(layout));
  return static_cast<uint32_t>(layouts.size() - 1);
}

uint32_t Graph::addArrayType(TypeInfo element) {
  arrayTypes.push_back(std::move(element));
  return static_cast<uint32_t>(arrayTypes.size() - 1);
}

uint32_t Graph::addString(std::string_view s) {
  Object o;
  o.kind = ObjectKind::String;
  // Taken before the append, so it marks where s will start: with 10 bytes in text, "abc" gets
  // first 10 and count 3.
  o.first = static_cast<uint32_t>(text.size());
  o.count = static_cast<uint32_t>(s.size());
  text.append(s);
  objects.push_back(o);
  return static_cast<uint32_t>(objects.size() - 1);
}

void Graph::reserve(size_t objectCount, size_t valueCount) {
  objects.reserve(objectCount);
  values.reserve(valueCount);
}

}  // namespace sl::nrbf
