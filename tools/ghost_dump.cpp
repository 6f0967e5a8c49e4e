// Prints a ghost file's records as JSON, in file order, and what the game
// makes of it. A file the reader refuses is reported with the offset and
// the reason, exit status 1.
//   ghost_dump FILE

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>

#include "engine/serial/nrbf_reader.h"
#include "game/ghost/ghost_file.h"
#include "game/ghost/ghost_list.h"

namespace {

using namespace sl::nrbf;
using json = nlohmann::ordered_json;

// Shortest text that reads back as the same float (0.1, not 0.100000001).
json floatJson(float f) {
  char buf[32];
  // to_chars writes no terminator and strtod needs one. The shortest text of a float is far below
  // 32 characters, so there is room to add it.
  auto res = std::to_chars(buf, buf + sizeof buf, f);
  *res.ptr = '\0';
  return std::strtod(buf, nullptr);
}

// Turns one value into JSON without following references: an object becomes a "ref" holding its id
// from the file, not its index in g.objects. Records therefore stay flat, and objects that point
// at each other cannot cause endless recursion.
json valueJson(const Graph& g, const Value& v) {
  switch (v.kind) {
    case Value::Kind::Null: return nullptr;
    case Value::Kind::Object: return {{"ref", g.objects[v.objectIndex()].id}};
    case Value::Kind::Primitive: break;
  }
  switch (v.type) {
    case PrimitiveType::Single: return floatJson(v.asSingle());
    case PrimitiveType::Double: return v.asDouble();
    case PrimitiveType::Boolean: return v.bits != 0;
    // The bits are cut to the value's own width so that the sign survives: a low byte of 0xFF
    // gives -1, not 255.
    case PrimitiveType::SByte: return static_cast<int8_t>(v.bits);
    case PrimitiveType::Int16: return static_cast<int16_t>(v.bits);
    case PrimitiveType::Int32: return v.asInt32();
    case PrimitiveType::Int64:
    case PrimitiveType::TimeSpan:
    case PrimitiveType::DateTime: return static_cast<int64_t>(v.bits);
    default: return v.bits;
  }
}

// The names are indexed by the enum's numeric value, so their order has to follow BinaryType and
// the value has to lie in 0 to 7.
const char* binaryName(BinaryType t) {
  static const char* names[] = {"Primitive", "String", "Object", "SystemClass",
                                "Class", "ObjectArray", "StringArray", "PrimitiveArray"};
  return names[static_cast<int>(t)];
}

json typeJson(const Graph& g, const TypeInfo& t) {
  json j = {{"binary", binaryName(t.binary)}};
  if (t.binary == BinaryType::Primitive || t.binary == BinaryType::PrimitiveArray) {
    j["primitive"] = static_cast<int>(t.primitive);
  }
  if (!t.className.empty()) j["class"] = t.className;
  if (t.library != kNone) j["library"] = g.libraries[t.library].id;
  return j;
}

// o.type is an index into arrayTypes for arrays and into layouts for classes, so the kind has to
// be settled before it is used; strings return before that.
json recordJson(const Graph& g, uint32_t index) {
  const Object& o = g.objects[index];
  json j = {{"id", o.id}, {"offset", o.offset}};
  if (o.kind == ObjectKind::String) {
    j["kind"] = "string";
    j["value"] = std::string(g.stringOf(index));
    return j;
  }
  auto values = g.valuesOf(index);
  if (o.kind == ObjectKind::Array) {
    j["kind"] = "array";
    j["element"] = typeJson(g, g.arrayTypes[o.type]);
    json elements = json::array();
    for (const Value& v : values) elements.push_back(valueJson(g, v));
    j["elements"] = std::move(elements);
    return j;
  }
  const ClassLayout& l = g.layouts[o.type];
  j["kind"] = "class";
  j["class"] = l.name;
  j["library"] = l.library == kNone ? json(nullptr) : json(g.libraries[l.library].id);
  json members = json::object();
  json types = json::object();
  // Names, types and values run in parallel: entry i of each describes the same member. Because
  // json is ordered_json here, the output keeps the layout's member order.
  for (size_t i = 0; i < l.memberNames.size(); ++i) {
    members[l.memberNames[i]] = valueJson(g, values[i]);
    types[l.memberNames[i]] = typeJson(g, l.memberTypes[i]);
  }
  j["members"] = std::move(members);
  j["types"] = std::move(types);
  return j;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ghost_dump FILE\n");
    return 2;
  }
  const std::string file = argv[1];
  std::vector<uint8_t> bytes;
  std::string why;
  if (!game::readFileCapped(file, game::kGhostFileCap, bytes, why)) {
    std::fprintf(stderr, "ghost_dump: %s: %s\n", file.c_str(), why.c_str());
    return 1;
  }
  ReadResult r = readGraph(bytes);
  if (!r.ok) {
    std::fprintf(stderr, "ghost_dump: %s: bad file at offset %zu: %s\n", file.c_str(), r.error.offset,
                 r.error.reason.c_str());
    return 1;
  }
  const Graph& g = r.graph;
  json out = {{"file", file}, {"bytes", bytes.size()}, {"root", g.objects[g.root].id}};
  json libraries = json::array();
  for (const Library& l : g.libraries) libraries.push_back({{"id", l.id}, {"name", l.name}});
  out["libraries"] = std::move(libraries);
  // Sorts indices rather than the objects themselves, because the root and the references are
  // positions in g.objects. Offsets 40, 17, 90 give the order 1, 0, 2.
  std::vector<uint32_t> order(g.objects.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return g.objects[a].offset < g.objects[b].offset; });
  json records = json::array();
  for (uint32_t i : order) records.push_back(recordJson(g, i));
  out["records"] = std::move(records);

  std::vector<game::GhostShot> body;
  std::vector<game::GhostShot1> wheel;
  ReadError bodyError, wheelError;
  // The same bytes are tried as each of the two frame types in turn; if both fail, the error shown
  // is the one from the first attempt.
  if (game::readGhostList(bytes, body, bodyError)) {
    out["ghost"] = {{"class", "GhostShot"}, {"frames", body.size()}};
  } else if (game::readGhostList(bytes, wheel, wheelError)) {
    out["ghost"] = {{"class", "GhostShot1"}, {"frames", wheel.size()}};
  } else {
    out["ghost"] = {{"error", bodyError.reason}, {"offset", bodyError.offset}};
  }
  // By default dump throws on text that is not valid UTF-8; the replace handler prints a
  // substitute character instead.
  std::cout << out.dump(2, ' ', false, json::error_handler_t::replace) << '\n';
  // A readable graph that is not a ghost list is still printed in full, but the exit status is 1.
  return out["ghost"].contains("error") ? 1 : 0;
}
