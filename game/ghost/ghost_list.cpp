/*
 * Converts between ghost frames and a .NET binary-serialized List`1 of them. Writing goes either
 * straight to a sink in one pass (streamList) or through an object graph and the general writer
 * (writeListThroughGraph); the two must agree byte for byte, so a change to one needs the same
 * change in the other. Reading parses the bytes into a graph, checks the classes and members
 * against what is expected, and copies the frames out. Names supplies each frame class's stored
 * names and accessors, so one set of templates serves both.
 */
#include "game/ghost/ghost_list.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "engine/serial/nrbf_writer.h"

namespace game {
namespace {

using sl::nrbf::BinaryType;
using sl::nrbf::ClassLayout;
using sl::nrbf::Graph;
using sl::nrbf::ObjectKind;
using sl::nrbf::PrimitiveType;
using sl::nrbf::ReadError;
using sl::nrbf::TypeInfo;
using sl::nrbf::Value;

// The stored name of a generic list; listName completes it with the frame class, a comma, the
// library and the closing brackets.
constexpr std::string_view kListPrefix = "System.Collections.Generic.List`1[[";

// Left without a general definition, so using the templates with another frame type fails to
// compile.
template <class Shot>
struct Names;

// The strings are part of the file format: the writers store them and readList compares against
// them, so changing one makes existing files unreadable. The const accessors serve the writers,
// the others let the reader fill a frame.
template <>
struct Names<GhostShot> {
  static constexpr std::string_view shot = "GhostShot", vector = "WB_Vector3", quaternion = "WB_Quaternion";
  static constexpr std::string_view time = "timeMark", pos = "_posMark", rot = "_rotMark";
  static constexpr bool hasType = true;
  using Vector = WB_Vector3;
  using Quaternion = WB_Quaternion;
  static float& timeOf(GhostShot& s) { return s.timeMark; }
  static float timeOf(const GhostShot& s) { return s.timeMark; }
  static const std::optional<WB_Vector3>& posOf(const GhostShot& s) { return s._posMark; }
  static const std::optional<WB_Quaternion>& rotOf(const GhostShot& s) { return s._rotMark; }
  static std::optional<WB_Vector3>& posOf(GhostShot& s) { return s._posMark; }
  static std::optional<WB_Quaternion>& rotOf(GhostShot& s) { return s._rotMark; }
};

// The same interface for the class without a Type member; hasType then gives three stored members
// instead of four.
template <>
struct Names<GhostShot1> {
  static constexpr std::string_view shot = "GhostShot1", vector = "WB1_Vector3", quaternion = "WB1_Quaternion";
  static constexpr std::string_view time = "timeMark1", pos = "_posMark1", rot = "_rotMark1";
  static constexpr bool hasType = false;
  using Vector = WB1_Vector3;
  using Quaternion = WB1_Quaternion;
  static float& timeOf(GhostShot1& s) { return s.timeMark1; }
  static float timeOf(const GhostShot1& s) { return s.timeMark1; }
  static const std::optional<WB1_Vector3>& posOf(const GhostShot1& s) { return s._posMark1; }
  static const std::optional<WB1_Quaternion>& rotOf(const GhostShot1& s) { return s._rotMark1; }
  static std::optional<WB1_Vector3>& posOf(GhostShot1& s) { return s._posMark1; }
  static std::optional<WB1_Quaternion>& rotOf(GhostShot1& s) { return s._rotMark1; }
};

// Names and types are filled in parallel, and the values later given to addClass must follow the
// same member order.
ClassLayout layout(std::string_view name, uint32_t library,
                   std::initializer_list<std::pair<std::string_view, TypeInfo>> members) {
  ClassLayout l;
  l.name = name;
  l.library = library;
  for (const auto& [member, type] : members) {
    l.memberNames.emplace_back(member);
    l.memberTypes.push_back(type);
  }
  return l;
}

const TypeInfo kSingle = TypeInfo::ofPrimitive(PrimitiveType::Single);
const TypeInfo kInt32 = TypeInfo::ofPrimitive(PrimitiveType::Int32);

std::string listName(std::string_view shot) {
  return std::string(kListPrefix) + std::string(shot) + ", " + std::string(kGhostLibrary) + "]]";
}

// Objects refer to each other by index, and many references are made before their target exists.
// This works because the order of adding fixes the indices: list 0, array 1, frames from 2, then
// wrappers, then strings.
template <class Shot>
void writeListThroughGraph(std::span<const Shot> shots, std::vector<uint8_t>& out) {
  using N = Names<Shot>;
  const size_t n = shots.size();
  Graph g;
  // Room for the list and array plus, per frame, the frame, two wrappers and perhaps a string. The
  // values are 3 for the list, n elements and at most 4 + 3 + 4 = 11 per frame, so 12 is enough.
  g.reserve(2 + 3 * n + (N::hasType ? n : 0), 3 + n + 12 * n);
  const uint32_t lib = g.addLibrary(std::string(kGhostLibrary));
  const uint32_t listLayout = g.addLayout(layout(listName(N::shot), sl::nrbf::kNone,
      {{"_items", TypeInfo::ofClass(std::string(N::shot) + "[]", lib)}, {"_size", kInt32}, {"_version", kInt32}}));
  const uint32_t shotLayout = N::hasType
      ? g.addLayout(layout(N::shot, lib, {{N::time, kSingle}, {"Type", TypeInfo::ofString()},
            {N::pos, TypeInfo::ofClass(std::string(N::vector), lib)},
            {N::rot, TypeInfo::ofClass(std::string(N::quaternion), lib)}}))
      : g.addLayout(layout(N::shot, lib, {{N::time, kSingle},
            {N::pos, TypeInfo::ofClass(std::string(N::vector), lib)},
            {N::rot, TypeInfo::ofClass(std::string(N::quaternion), lib)}}));
  const uint32_t vectorLayout = g.addLayout(layout(N::vector, lib, {{"x", kSingle}, {"y", kSingle}, {"z", kSingle}}));
  const uint32_t quaternionLayout = g.addLayout(
      layout(N::quaternion, lib, {{"w", kSingle}, {"x", kSingle}, {"y", kSingle}, {"z", kSingle}}));
  const uint32_t itemsType = g.addArrayType(TypeInfo::ofClass(std::string(N::shot), lib));

  // Objects are added in the order the writer visits them (list, array,
  // frames, then their wrappers and strings), so it walks memory in order.
  const uint32_t firstShot = 2;
  // The index the first wrapper will get. With three frames at 2, 3 and 4 it is 5, so a first
  // frame with both wrappers refers to 5 and 6.
  uint32_t next = firstShot + static_cast<uint32_t>(n);
  const uint32_t list = g.addClass(listLayout, std::array{Value::object(1), Value::int32(static_cast<int32_t>(n)),
                                                          Value::int32(0)});
  std::vector<Value> elements(n);
  for (size_t i = 0; i < n; ++i) elements[i] = Value::object(firstShot + static_cast<uint32_t>(i));
  g.addArray(itemsType, elements);
  for (const Shot& s : shots) {
    // These indices are predictions. The next loop must add the wrappers in the same order and
    // under the same conditions, or the references would point at the wrong objects.
    const Value pos = N::posOf(s) ? Value::object(next++) : Value::null();
    const Value rot = N::rotOf(s) ? Value::object(next++) : Value::null();
    if constexpr (N::hasType) {
      // Type starts as null because its string gets an index only after the wrappers have been
      // added; the last loop fills it in.
      g.addClass(shotLayout, std::array{Value::single(s.timeMark), Value::null(), pos, rot});
    } else {
      g.addClass(shotLayout, std::array{Value::single(N::timeOf(s)), pos, rot});
    }
  }
  for (const Shot& s : shots) {
    if (const auto& p = N::posOf(s)) {
      g.addClass(vectorLayout, std::array{Value::single(p->x), Value::single(p->y), Value::single(p->z)});
    }
    if (const auto& r = N::rotOf(s)) {
      g.addClass(quaternionLayout,
                 std::array{Value::single(r->w), Value::single(r->x), Value::single(r->y), Value::single(r->z)});
    }
  }
  if constexpr (N::hasType) {
    for (size_t i = 0; i < n; ++i) {
      // Type is the second value of a frame, hence the + 1 from the frame's first value. A frame
      // without a Type keeps its null.
      if (shots[i].Type) g.values[g.objects[firstShot + i].first + 1] = Value::object(g.addString(*shots[i].Type));
    }
  }
  sl::nrbf::writeGraph(g, list, out);
}

// The same bytes as the graph writer makes of the list above, written in one
// pass with no graph: a save then costs about its output, and a file can be
// written as it is made. Ids: list 1, library 2, array 3, frames 4.., then
// each frame's Type string, position and rotation in the order the graph
// writer discovers them; wrappers follow the frames, breadth-first.
namespace wire {

using sl::nrbf::RecordType;

// Each helper writes at p and returns the position after its output, so calls nest with the
// innermost written first. None checks bounds: the caller must have asked the sink for enough
// room.
inline uint8_t* u8(uint8_t* p, uint8_t v) {
  *p = v;
  return p + 1;
}
inline uint8_t* u8(uint8_t* p, RecordType t) { return u8(p, static_cast<uint8_t>(t)); }
inline uint8_t* u8(uint8_t* p, BinaryType t) { return u8(p, static_cast<uint8_t>(t)); }
inline uint8_t* u8(uint8_t* p, PrimitiveType t) { return u8(p, static_cast<uint8_t>(t)); }
// memcpy allows an unaligned target. The bytes go out in the host's order, so the format's
// little-endian numbers need a little-endian host.
inline uint8_t* i32(uint8_t* p, int32_t v) {
  std::memcpy(p, &v, 4);
  return p + 4;
}
inline uint8_t* f32(uint8_t* p, float v) {
  std::memcpy(p, &v, 4);
  return p + 4;
}
// The length goes first, seven bits per byte with the low bits leading and the high bit set while
// more follow: 200 becomes 0xC8 0x01. Because the loop tests at its end, an empty string still
// writes its single zero length byte.
inline uint8_t* str(uint8_t* p, std::string_view s) {
  uint32_t n = static_cast<uint32_t>(s.size());
  do {
    uint8_t b = n & 0x7F;
    n >>= 7;
    *p++ = n ? (b | 0x80) : b;
  } while (n);
  std::memcpy(p, s.data(), s.size());
  return p + s.size();
}
// Takes five bytes, a tag and the id; the array of references in streamList asks for room by this
// figure.
inline uint8_t* ref(uint8_t* p, int32_t id) { return i32(u8(p, RecordType::MemberReference), id); }

// A class record of float members, in full for the first object of the
// class and by reference to it after that.
inline uint8_t* floatClass(uint8_t* p, int32_t id, int32_t& first, std::string_view name,
                           std::initializer_list<std::string_view> members, int32_t lib) {
  // No object has id 0, so zero in `first` means the class has not been described yet. In both
  // cases the caller writes the float values itself, right after this returns.
  if (first != 0) return i32(i32(u8(p, RecordType::ClassWithId), id), first);
  first = id;
  p = str(i32(u8(p, RecordType::ClassWithMembersAndTypes), id), name);
  p = i32(p, static_cast<int32_t>(members.size()));
  for (std::string_view m : members) p = str(p, m);
  // The format wants the kinds of all members first and their primitive types after that, so these
  // two loops cannot be merged.
  for (size_t i = 0; i < members.size(); ++i) p = u8(p, BinaryType::Primitive);
  for (size_t i = 0; i < members.size(); ++i) p = u8(p, PrimitiveType::Single);
  return i32(p, lib);
}

}  // namespace wire

// The most bytes one frame's record or one wrapper takes, names aside.
constexpr size_t kRecordRoom = 64;

// The sink lends at least n bytes through room(n) and learns from commit(end) how many were used;
// a pointer must not be kept past the next room(). The frames are walked twice, once for their
// records and once for their wrappers, and both walks must count ids alike. With two complete
// GhostShot frames (ids 4 and 5), the first has Type 6, position 7 and rotation 8, the second 9,
// 10 and 11.
template <class Shot, class Sink>
void streamList(std::span<const Shot> shots, Sink& sink) {
  using N = Names<Shot>;
  using namespace wire;
  const size_t n = shots.size();
  const int32_t lib = 2, array = 3, firstShot = 4;
  const std::string list = listName(N::shot);
  const std::string items = std::string(N::shot) + "[]";
  uint8_t* p = sink.room(512 + list.size() + kGhostLibrary.size() + 2 * items.size());
  p = u8(p, RecordType::SerializedStreamHeader);
  // Root id, header id, then major and minor version; the root id 1 is the list record written
  // just below.
  p = i32(i32(i32(i32(p, 1), -1), 1), 0);
  p = str(i32(u8(p, RecordType::BinaryLibrary), lib), kGhostLibrary);
  p = str(i32(u8(p, RecordType::SystemClassWithMembersAndTypes), 1), list);
  p = str(str(str(i32(p, 3), "_items"), "_size"), "_version");
  p = u8(u8(u8(p, BinaryType::Class), BinaryType::Primitive), BinaryType::Primitive);
  p = u8(u8(i32(str(p, items), lib), PrimitiveType::Int32), PrimitiveType::Int32);
  // The list's own values: the reference to the array, _size and _version. The array is written as
  // long as _size, with no spare elements.
  p = i32(i32(ref(p, array), static_cast<int32_t>(n)), 0);
  // The 0 marks a one-dimensional array; its rank of 1 and its length follow.
  p = u8(i32(u8(p, RecordType::BinaryArray), array), 0);
  p = i32(i32(p, 1), static_cast<int32_t>(n));
  p = i32(str(u8(p, BinaryType::Class), N::shot), lib);
  sink.commit(p);

  // Batches keep each request to the sink at 4096 * 5 = 20480 bytes or less, however long the run
  // is.
  constexpr size_t kBatch = 4096;
  // The inner loop advances i. For 10000 frames the batches are 4096, 4096 and 1808; an empty list
  // writes none.
  for (size_t i = 0; i < n;) {
    const size_t end = std::min(n, i + kBatch);
    p = sink.room((end - i) * 5);
    for (; i < end; ++i) p = ref(p, firstShot + static_cast<int32_t>(i));
    sink.commit(p);
  }

  int32_t next = firstShot + static_cast<int32_t>(n);
  for (size_t i = 0; i < n; ++i) {
    const Shot& s = shots[i];
    const int32_t id = firstShot + static_cast<int32_t>(i);
    // The Type text can have any length, so its size is added to the fixed allowance. The first
    // frame needs more because it also carries the class description.
    size_t room = kRecordRoom;
    if constexpr (N::hasType) room += s.Type ? s.Type->size() : 0;
    if (i == 0) room += 256;
    p = sink.room(room);
    if (i > 0) {
      // Later frames name the first frame's id in place of its class description, which is why
      // that description must come first in the stream.
      p = i32(i32(u8(p, RecordType::ClassWithId), id), firstShot);
    } else {
      p = str(i32(u8(p, RecordType::ClassWithMembersAndTypes), id), N::shot);
      p = i32(p, N::hasType ? 4 : 3);
      p = str(p, N::time);
      if constexpr (N::hasType) p = str(p, "Type");
      p = str(str(p, N::pos), N::rot);
      // Member kinds come first, then the extra details in the same member order. A string has no
      // extra detail, so Type adds nothing after its kind; a class adds its name and library.
      p = u8(p, BinaryType::Primitive);
      if constexpr (N::hasType) p = u8(p, BinaryType::String);
      p = u8(u8(p, BinaryType::Class), BinaryType::Class);
      p = u8(p, PrimitiveType::Single);
      p = i32(str(p, N::vector), lib);
      p = i32(str(p, N::quaternion), lib);
      p = i32(p, lib);
    }
    p = f32(p, N::timeOf(s));
    if constexpr (N::hasType) {
      // A string is written where it is first referenced.
      p = s.Type ? str(i32(u8(p, RecordType::BinaryObjectString), next++), *s.Type) : u8(p, RecordType::ObjectNull);
    }
    // Only a reference is written here. It uses up the id under which the last loop will write the
    // wrapper; a missing wrapper is a null and uses none.
    p = N::posOf(s) ? ref(p, next++) : u8(p, RecordType::ObjectNull);
    p = N::rotOf(s) ? ref(p, next++) : u8(p, RecordType::ObjectNull);
    sink.commit(p);
  }

  // Counting restarts from the same id as before the frame records, so that the wrappers get the
  // ids already promised to them.
  next = firstShot + static_cast<int32_t>(n);
  int32_t firstVector = 0, firstQuaternion = 0;
  for (const Shot& s : shots) {
    p = sink.room(2 * kRecordRoom + 128);
    // The Type string was written inside its frame record, but its id must still be skipped here.
    // If frame one used 6 for Type, its position is 7.
    if constexpr (N::hasType) next += s.Type ? 1 : 0;
    if (const auto& v = N::posOf(s)) {
      // The first position and the first rotation carry their class descriptions, whichever frames
      // they belong to.
      p = floatClass(p, next++, firstVector, N::vector, {"x", "y", "z"}, lib);
      p = f32(f32(f32(p, v->x), v->y), v->z);
    }
    if (const auto& r = N::rotOf(s)) {
      p = floatClass(p, next++, firstQuaternion, N::quaternion, {"w", "x", "y", "z"}, lib);
      p = f32(f32(f32(f32(p, r->w), r->x), r->y), r->z);
    }
    sink.commit(p);
  }
  p = sink.room(1);
  sink.commit(u8(p, RecordType::MessageEnd));
}

// Into memory; `out` keeps its capacity.
class VectorSink {
 public:
  // Opens the vector to its whole capacity at once, so most room() calls need no resize. Earlier
  // content is overwritten, and the vector has its true length only after the sink is destroyed.
  explicit VectorSink(std::vector<uint8_t>& out, size_t expected) : out_(out) {
    out_.resize(std::max(out_.capacity(), expected));
  }
  ~VectorSink() { out_.resize(len_); }
  uint8_t* room(size_t n) {
    // At least doubles, so repeated growth stays cheap. The resize may move the buffer, which
    // makes pointers from earlier room() calls invalid.
    if (len_ + n > out_.size()) out_.resize(std::max(out_.size() * 2, len_ + n + 4096));
    return out_.data() + len_;
  }
  // The length is measured from the start of the buffer, so `end` must derive from the latest
  // room().
  void commit(uint8_t* end) { len_ = static_cast<size_t>(end - out_.data()); }

 private:
  std::vector<uint8_t>& out_;
  size_t len_ = 0;
};

// A frame with both wrappers: its reference, record, and the wrappers'.
constexpr size_t kBytesPerFrame = 5 + 14 + 21 + 25;

// The estimate is 65 bytes per frame, so 1000 frames start with 66024 bytes. Type strings are not
// counted and may make the sink grow. Leaving the function destroys the sink, which trims `out`.
template <class Shot>
void writeList(std::span<const Shot> shots, std::vector<uint8_t>& out) {
  VectorSink sink(out, 1024 + shots.size() * kBytesPerFrame);
  streamList(shots, sink);
}

// What a member must be: a primitive, a string, or a reference to a class
// of that name (from any library).
struct Expected {
  std::string_view name;
  BinaryType binary;
  // Compared only when `binary` is Primitive, just as className is compared only when it is Class.
  PrimitiveType primitive = PrimitiveType::None;
  std::string_view className = {};
};

// Checks classes by name and members once per class record, and remembers
// where each expected member sits.
template <size_t K>
class ClassMatch {
 public:
  // The name and the expected class names are views, so their text must outlive the matcher.
  ClassMatch(std::string_view name, std::array<Expected, K> members) : name_(name), members_(members) {}

  // Member positions for objects of this layout, or nullptr when it is not the expected class.
  const std::array<uint32_t, K>* of(const Graph& g, uint32_t layoutIndex) {
    // Results are stored by layout index, so a matcher must be used with one graph only. The
    // tables get their full size on the first call, and the pointers returned stay valid for the
    // rest of the read.
    if (state_.size() < g.layouts.size()) {
      state_.resize(g.layouts.size(), kUnchecked);
      slots_.resize(g.layouts.size());
    }
    // Frames normally share one layout, so the comparison of names runs once and not per frame. A
    // mismatch is remembered too.
    if (state_[layoutIndex] == kUnchecked) state_[layoutIndex] = check(g.layouts[layoutIndex], slots_[layoutIndex]);
    return state_[layoutIndex] == kGood ? &slots_[layoutIndex] : nullptr;
  }

 private:
  enum : uint8_t { kUnchecked, kGood, kBad };

  uint8_t check(const ClassLayout& l, std::array<uint32_t, K>& slots) const {
    // With the count equal to K and each expected name found below, there is no place left for an
    // unknown member.
    if (l.name != name_ || l.memberNames.size() != K) return kBad;
    for (size_t i = 0; i < K; ++i) {
      // Members are looked up by name, so their order in the file is free. A vector stored as z,
      // x, y gives the slots 1, 2, 0 for x, y, z.
      int m = l.memberIndex(members_[i].name);
      if (m < 0) return kBad;
      const TypeInfo& t = l.memberTypes[m];
      const Expected& e = members_[i];
      if (t.binary != e.binary) return kBad;
      if (e.binary == BinaryType::Primitive && t.primitive != e.primitive) return kBad;
      if (e.binary == BinaryType::Class && t.className != e.className) return kBad;
      slots[i] = static_cast<uint32_t>(m);
    }
    return kGood;
  }

  std::string_view name_;
  std::array<Expected, K> members_;
  std::vector<uint8_t> state_;
  std::vector<std::array<uint32_t, K>> slots_;
};

Expected single(std::string_view name) { return {name, BinaryType::Primitive, PrimitiveType::Single}; }
Expected ref(std::string_view name, std::string_view cls) {
  return {name, BinaryType::Class, PrimitiveType::None, cls};
}

// Returns false so that a failed check can fill in the error and leave in one statement.
bool bad(ReadError& error, uint32_t offset, std::string reason) {
  error = {offset, std::move(reason)};
  return false;
}

// Works inward from the root: the list, its array, each frame, then that frame's members. A
// failure midway leaves the frames read so far in `out`; readGhostList clears them.
template <class Shot>
bool readList(std::span<const uint8_t> bytes, std::vector<Shot>& out, ReadError& error) {
  using N = Names<Shot>;
  auto result = sl::nrbf::readGraph(bytes);
  if (!result.ok) {
    error = std::move(result.error);
    return false;
  }
  const Graph& g = result.graph;
  const auto& root = g.objects[g.root];
  // Ends with the comma, so a list of GhostShot does not accept one of GhostShot1. The library
  // text after the comma is not compared.
  const std::string prefix = std::string(kListPrefix) + std::string(N::shot) + ",";
  // The kind must be known first: `type` indexes layouts for a class but arrayTypes for an array.
  if (root.kind != ObjectKind::Class) return bad(error, root.offset, "root is not a list");
  const std::string& rootName = g.layouts[root.type].name;
  if (!rootName.starts_with(prefix) || !rootName.ends_with("]]")) {
    return bad(error, root.offset, "root is " + rootName + ", not a list of " + std::string(N::shot));
  }
  // Kept in a local because listMatch holds a view of it.
  const std::string itemsName = std::string(N::shot) + "[]";
  ClassMatch<3> listMatch(rootName, {{ref("_items", itemsName),
                                      {"_size", BinaryType::Primitive, PrimitiveType::Int32},
                                      {"_version", BinaryType::Primitive, PrimitiveType::Int32}}});
  const auto* ls = listMatch.of(g, root.type);
  if (!ls) return bad(error, root.offset, "list members are not _items, _size, _version");
  auto lv = g.valuesOf(g.root);
  const Value& itemsValue = lv[(*ls)[0]];
  if (!itemsValue.isObject() || g.objects[itemsValue.objectIndex()].kind != ObjectKind::Array) {
    return bad(error, root.offset, "_items is not an array");
  }
  const uint32_t items = itemsValue.objectIndex();
  const auto& arr = g.objects[items];
  const TypeInfo& element = g.arrayTypes[arr.type];
  if (element.binary != BinaryType::Class || element.className != N::shot) {
    return bad(error, arr.offset, "_items is not an array of " + std::string(N::shot));
  }
  // A .NET list may keep spare capacity, so its array can be longer than _size: with _size 5 and 8
  // elements, the first 5 are read. The sign is tested before the cast, which would turn a
  // negative size into a huge one.
  const int32_t size = lv[(*ls)[1]].asInt32();
  if (size < 0 || static_cast<uint32_t>(size) > arr.count) {
    return bad(error, root.offset, "_size " + std::to_string(size) + " beyond the array of " + std::to_string(arr.count));
  }

  // The number of members is a template argument, so the branch has to be taken at compile time,
  // inside a lambda called on the spot.
  ClassMatch<N::hasType ? 4 : 3> shotMatch = [] {
    if constexpr (N::hasType) {
      return ClassMatch<4>(N::shot, {{single(N::time), {"Type", BinaryType::String},
                                      ref(N::pos, N::vector), ref(N::rot, N::quaternion)}});
    } else {
      return ClassMatch<3>(N::shot, {{single(N::time), ref(N::pos, N::vector), ref(N::rot, N::quaternion)}});
    }
  }();
  ClassMatch<3> vectorMatch(N::vector, {{single("x"), single("y"), single("z")}});
  ClassMatch<4> quaternionMatch(N::quaternion, {{single("w"), single("x"), single("y"), single("z")}});

  out.clear();
  // The size was checked against the array's count above, so it can be reserved and used as an
  // index limit.
  out.reserve(static_cast<size_t>(size));
  auto elements = g.valuesOf(items);
  for (int32_t i = 0; i < size; ++i) {
    const Value& e = elements[i];
    // A null frame refuses the whole list, while a null Type, position or rotation just stays
    // unset in its frame.
    if (!e.isObject()) return bad(error, arr.offset, "frame " + std::to_string(i) + " is null");
    const uint32_t so = e.objectIndex();
    const auto& shotObject = g.objects[so];
    const auto* slots = shotObject.kind == ObjectKind::Class ? shotMatch.of(g, shotObject.type) : nullptr;
    if (!slots) return bad(error, shotObject.offset, "frame " + std::to_string(i) + " is not a " + std::string(N::shot));
    auto sv = g.valuesOf(so);
    Shot& s = out.emplace_back();
    N::timeOf(s) = sv[(*slots)[0]].asSingle();
    // Follows the order of the members in shotMatch: position and rotation are 2 and 3 with a
    // Type, 1 and 2 without.
    size_t k = 1;
    if constexpr (N::hasType) {
      const Value& t = sv[(*slots)[k++]];
      if (t.isObject()) {
        // The declared member type does not settle what the reference points to, so the object's
        // own kind is checked before its text is read.
        if (g.objects[t.objectIndex()].kind != ObjectKind::String) {
          return bad(error, shotObject.offset, "Type of frame " + std::to_string(i) + " is not a string");
        }
        s.Type = std::string(g.stringOf(t.objectIndex()));
      }
    }
    const Value& p = sv[(*slots)[k++]];
    if (p.isObject()) {
      const auto& po = g.objects[p.objectIndex()];
      // The wrapper's own class is checked as well, since shotMatch saw only the class name
      // declared in the frame's layout.
      const auto* vs = po.kind == ObjectKind::Class ? vectorMatch.of(g, po.type) : nullptr;
      if (!vs) return bad(error, po.offset, "position of frame " + std::to_string(i) + " is not a " + std::string(N::vector));
      auto v = g.valuesOf(p.objectIndex());
      N::posOf(s).emplace(v[(*vs)[0]].asSingle(), v[(*vs)[1]].asSingle(), v[(*vs)[2]].asSingle());
    }
    const Value& r = sv[(*slots)[k]];
    if (r.isObject()) {
      const auto& ro = g.objects[r.objectIndex()];
      const auto* qs = ro.kind == ObjectKind::Class ? quaternionMatch.of(g, ro.type) : nullptr;
      if (!qs) return bad(error, ro.offset, "rotation of frame " + std::to_string(i) + " is not a " + std::string(N::quaternion));
      auto v = g.valuesOf(r.objectIndex());
      // The slots follow quaternionMatch, so w is passed first.
      N::rotOf(s).emplace(v[(*qs)[0]].asSingle(), v[(*qs)[1]].asSingle(), v[(*qs)[2]].asSingle(),
                          v[(*qs)[3]].asSingle());
    }
  }
  return true;
}

}  // namespace

void writeGhostList(std::span<const GhostShot> shots, std::vector<uint8_t>& out) { writeList(shots, out); }
void writeGhostList(std::span<const GhostShot1> shots, std::vector<uint8_t>& out) { writeList(shots, out); }
// Slower than writeGhostList, since it builds the whole graph first, but meant to give the same
// bytes.
void writeGhostListThroughGraph(std::span<const GhostShot> shots, std::vector<uint8_t>& out) {
  writeListThroughGraph(shots, out);
}
void writeGhostListThroughGraph(std::span<const GhostShot1> shots, std::vector<uint8_t>& out) {
  writeListThroughGraph(shots, out);
}
// streamList looks at no result on its way, so a failed write shows up only in ok() after the last
// commit.
bool writeGhostList(std::span<const GhostShot> shots, FileSink& file) {
  streamList(shots, file);
  return file.ok();
}
bool writeGhostList(std::span<const GhostShot1> shots, FileSink& file) {
  streamList(shots, file);
  return file.ok();
}

// Empties `out` on failure, so a list that breaks off at frame 500 does not pass for a shorter
// run.
bool readGhostList(std::span<const uint8_t> bytes, std::vector<GhostShot>& out, ReadError& error) {
  if (readList(bytes, out, error)) return true;
  out.clear();
  return false;
}
bool readGhostList(std::span<const uint8_t> bytes, std::vector<GhostShot1>& out, ReadError& error) {
  if (readList(bytes, out, error)) return true;
  out.clear();
  return false;
}

}  // namespace game
