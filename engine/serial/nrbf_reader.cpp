/*
 * Parses a .NET binary serialization stream into a Graph, or reports the first error with its byte
 * offset. The header gives the root id; body() then loops over the records, keeping half-filled
 * objects on an explicit stack instead of recursing. While it reads, object values hold file ids,
 * because a reference may name an object that comes later; resolve() turns them into indices, and
 * acyclic() then refuses cycles. Lengths are checked against the remaining bytes or a value budget
 * before memory is taken for them.
 */
#include "engine/serial/nrbf_reader.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <utility>

namespace sl::nrbf {
namespace {

// Numbers are copied from the input with memcpy and no byte swap.
static_assert(std::endian::native == std::endian::little, "the wire format is little-endian");

// Ids written by .NET and Mono are small and dense, so most live in a plain
// vector; anything else (negative, huge) falls back to a hash map. The dense
// part never grows beyond a small multiple of the objects seen so far.
class IdTable {
 public:
  // Returns false for an id already present. An id above denseLimit goes to the hash map and stays
  // there even if dense_ later grows past it; find() still sees it, since an empty dense slot
  // falls through to the map.
  bool insert(int32_t id, uint32_t index, size_t denseLimit) {
    if (find(id) != kNone) return false;
    if (id > 0 && static_cast<size_t>(id) <= denseLimit) {
      size_t need = static_cast<size_t>(id) + 1;
      // Doubles to keep growth cheap but stops at denseLimit + 1 slots: with 4 slots and a limit
      // of 1030, id 4 needs 5 slots and gets 8.
      if (need > dense_.size()) dense_.resize(std::max(need, std::min(dense_.size() * 2, denseLimit + 1)));
      dense_[id] = index + 1;
    } else {
      sparse_.emplace(id, index);
    }
    return true;
  }
  uint32_t find(int32_t id) const {
    if (id > 0 && static_cast<size_t>(id) < dense_.size() && dense_[id] != 0) return dense_[id] - 1;
    auto it = sparse_.find(id);
    return it == sparse_.end() ? kNone : it->second;
  }

 private:
  std::vector<uint32_t> dense_;  // index + 1, 0 when free
  std::unordered_map<int32_t, uint32_t> sparse_;
};

// An object whose values are still being read. Positions are indices, not pointers, because nested
// objects append to the value vector and may move it.
struct Frame {
  uint32_t object;
  uint32_t next;  // absolute index of the next value to fill
  uint32_t end;
};

constexpr size_t kNullSlack = 1 << 16;

// Affects just the wording of errors: a type the format defines is reported as unexpected or
// misplaced, any other as unknown.
bool knownRecord(uint8_t rt) { return rt <= 17 || rt == 21 || rt == 22; }

class Parser {
 public:
  Parser(std::span<const uint8_t> in, const ReadLimits& limits) : in_(in), lim_(limits) {
    // A value costs at least one byte except inside runs of nulls; the slack
    // admits lists with spare capacity (the platform's lists at most double).
    valueBudget_ = in.size() + kNullSlack;
    // Typical files spend about 7 bytes a value and 25 an object; reserving
    // up front saves regrowing tens of megabytes.
    if (in.size() <= limits.maxBytes) g_.reserve(in.size() / 16 + 16, in.size() / 4 + 16);
  }

  // The steps depend on this order: resolve() needs every object defined, and acyclic() needs
  // indices in place of ids. The first failure ends the chain, and the graph is handed over on
  // success only.
  ReadResult run() {
    ReadResult r;
    if (in_.size() > lim_.maxBytes) {
      fail(0, "input of " + std::to_string(in_.size()) + " bytes exceeds the cap of " +
                  std::to_string(lim_.maxBytes));
    } else if (header() && body() && resolve() && acyclic()) {
      r.ok = true;
      g_.root = root_;
      r.graph = std::move(g_);
      return r;
    }
    r.error = std::move(err_);
    return r;
  }

 private:
  // Keeps the first error and returns false, so callers can write "return fail(...)" and a later
  // failure cannot hide the cause.
  bool fail(size_t at, std::string why) {
    if (err_.reason.empty()) err_ = {at, std::move(why)};
    return false;
  }
  size_t remaining() const { return in_.size() - pos_; }
  bool need(size_t n, const char* what) {
    // Compares with what is left rather than adding n to pos_, so a huge n cannot wrap round.
    if (n <= remaining()) [[likely]] return true;
    return truncated(n, what);
  }
  // Kept out of line so that building the message does not weigh on need(), which runs for nearly
  // every read.
  [[gnu::noinline, gnu::cold]] bool truncated(size_t n, const char* what) {
    return fail(pos_, std::string("truncated ") + what + ": needs " + std::to_string(n) +
                          " bytes, " + std::to_string(remaining()) + " remain");
  }
  bool u8(uint8_t& v, const char* what) {
    if (!need(1, what)) return false;
    v = in_[pos_++];
    return true;
  }
  bool i32(int32_t& v, const char* what) {
    if (!need(4, what)) return false;
    std::memcpy(&v, in_.data() + pos_, 4);
    pos_ += 4;
    return true;
  }
  // Counts are signed on the wire; with negatives refused here, callers may cast the result to an
  // unsigned type.
  bool count(int32_t& v, const char* what) {
    size_t at = pos_;
    if (!i32(v, what)) return false;
    if (v < 0) return fail(at, std::string("negative ") + what + " " + std::to_string(v));
    return true;
  }
  // LengthPrefixedString: 7 bits of length per byte, low first, at most 5 bytes.
  bool string(std::string_view& s, const char* what) {
    size_t at = pos_;
    uint64_t len = 0;
    for (int i = 0;; ++i) {
      uint8_t b;
      if (!u8(b, what)) return false;
      // The bytes AC 02 give 0x2C + (2 << 7) = 44 + 256 = 300. The sum is 64 bits wide because
      // five bytes carry up to 35 bits.
      len |= static_cast<uint64_t>(b & 0x7F) << (7 * i);
      if (!(b & 0x80)) break;
      if (i == 4) return fail(at, std::string("length of ") + what + " runs past 5 bytes");
    }
    if (len > 0x7FFFFFFF) return fail(at, std::string("length of ") + what + " beyond 2^31");
    if (!need(static_cast<size_t>(len), what)) return false;
    // A view into the input, not a copy; whatever goes into the graph is copied from it by the
    // callers.
    s = {reinterpret_cast<const char*>(in_.data() + pos_), static_cast<size_t>(len)};
    pos_ += static_cast<size_t>(len);
    return true;
  }
  bool primitiveType(PrimitiveType& t) {
    size_t at = pos_;
    uint8_t b;
    if (!u8(b, "primitive type")) return false;
    t = static_cast<PrimitiveType>(b);
    // Also catches bytes the enum does not list, such as 4, since they have size 0 too. Every type
    // that gets past here therefore has a size of 1, 2, 4 or 8, which load() relies on.
    if (primitiveSize(t) == 0) return fail(at, "unsupported primitive type " + std::to_string(b));
    return true;
  }
  // Fixed-size loads: a memcpy of variable length becomes a byte loop
  // followed by a stalled wide read.
  static uint64_t load(const uint8_t* p, uint32_t n) {
    switch (n) {
      case 1: return *p;
      case 2: {
        uint16_t u;
        std::memcpy(&u, p, 2);
        return u;
      }
      case 4: {
        uint32_t u;
        std::memcpy(&u, p, 4);
        return u;
      }
      default: {
        uint64_t u;
        std::memcpy(&u, p, 8);
        return u;
      }
    }
  }
  bool primitive(PrimitiveType t, Value& v) {
    uint32_t n = primitiveSize(t);
    if (!need(n, "primitive value")) return false;
    // Narrow values are zero-extended, not sign-extended: an Int16 of -1 is stored as bits 0xFFFF.
    v = Value::primitive(t, load(in_.data() + pos_, n));
    if (!lim_.allowNonFinite && ((t == PrimitiveType::Single && !std::isfinite(v.asSingle())) ||
                                 (t == PrimitiveType::Double && !std::isfinite(v.asDouble())))) [[unlikely]] {
      // pos_ has not moved yet, so the error points at the value's first byte.
      return fail(pos_, "non-finite floating-point value");
    }
    pos_ += n;
    return true;
  }
  // Looks the id up at once, so a library record has to come before the first class that names it.
  bool libraryRef(uint32_t& lib) {
    size_t at = pos_;
    int32_t id;
    if (!i32(id, "library id")) return false;
    auto it = libs_.find(id);
    if (it == libs_.end()) return fail(at, "undefined library " + std::to_string(id));
    lib = it->second;
    return true;
  }
  // Reads what follows the type byte: a primitive type, a class name, or a class name with its
  // library id. The remaining kinds carry nothing more.
  bool typeExtra(TypeInfo& t) {
    switch (t.binary) {
      case BinaryType::Primitive:
      case BinaryType::PrimitiveArray: return primitiveType(t.primitive);
      case BinaryType::SystemClass: {
        std::string_view name;
        if (!string(name, "class name")) return false;
        t.className = name;
        return true;
      }
      case BinaryType::Class: {
        std::string_view name;
        if (!string(name, "class name")) return false;
        t.className = name;
        return libraryRef(t.library);
      }
      default: return true;
    }
  }
  bool typeByte(TypeInfo& t) {
    size_t at = pos_;
    uint8_t b;
    if (!u8(b, "binary type")) return false;
    // Checked before the cast, so the switch in typeExtra() sees listed values only.
    if (b > static_cast<uint8_t>(BinaryType::PrimitiveArray)) {
      return fail(at, "unknown binary type " + std::to_string(b));
    }
    t.binary = static_cast<BinaryType>(b);
    return true;
  }

  bool header() {
    uint8_t rt;
    int32_t headerId, major, minor;
    if (!u8(rt, "stream header")) return false;
    if (rt != static_cast<uint8_t>(RecordType::SerializedStreamHeader)) {
      return fail(0, "no stream header (record type " + std::to_string(rt) + ")");
    }
    // The header id is read to step over it; its value is not checked.
    if (!i32(rootId_, "stream header") || !i32(headerId, "stream header") ||
        !i32(major, "stream header") || !i32(minor, "stream header")) {
      return false;
    }
    if (major != 1 || minor != 0) {
      // The major version sits at byte 9: one byte of record type, then four each for the root id
      // and the header id.
      return fail(9, "format version " + std::to_string(major) + "." + std::to_string(minor));
    }
    return true;
  }

  bool library(size_t at) {
    int32_t id;
    std::string_view name;
    if (!i32(id, "library record") || !string(name, "library name")) return false;
    // The size before the push is the index the new library will get. A repeated id fails instead
    // of redirecting classes that already use the first one.
    if (!libs_.emplace(id, static_cast<uint32_t>(g_.libraries.size())).second) {
      return fail(at, "duplicate library id " + std::to_string(id));
    }
    g_.libraries.push_back({id, std::string(name)});
    return true;
  }

  // Bounds the total over the whole file, not one object: a 100-byte input may hold 100 + 65536
  // values. Call it before adding the object, since adding allocates its values.
  bool budget(size_t n, size_t at) {
    if (g_.values.size() + n <= valueBudget_) return true;
    return fail(at, "more values than the input can hold (" + std::to_string(n) + " more)");
  }

  // Runs after the object is added but before its values are read, so a nested ClassWithId may
  // take its layout from the object that encloses it. The dense limit grows with the object count:
  // 1026 for the first object, 3024 for the thousandth.
  bool define(int32_t id, uint32_t index, size_t at) {
    g_.objects[index].id = id;
    g_.objects[index].offset = static_cast<uint32_t>(at);
    if (ids_.insert(id, index, 2 * g_.objects.size() + 1024)) return true;
    return fail(at, "duplicate object id " + std::to_string(id));
  }

  bool push(uint32_t index, size_t at) {
    const Object& o = g_.objects[index];
    // An empty object is complete already and needs no frame, so it does not count towards the
    // depth either.
    if (o.count == 0) return true;
    if (stack_.size() >= lim_.maxDepth) {
      return fail(at, "records nested deeper than " + std::to_string(lim_.maxDepth));
    }
    // The new frame goes on top, so body() fills this object completely before it returns to the
    // one that contains it.
    stack_.push_back({index, o.first, o.first + o.count});
    return true;
  }

  bool classRecord(RecordType rt, size_t at, int32_t& id) {
    std::string_view name;
    int32_t n;
    if (!i32(id, "object id") || !string(name, "class name") || !count(n, "member count")) return false;
    // Each member costs at least two bytes, one for the length of its name and one for its type.
    // With 100 bytes left, a count of 51 is refused before anything is reserved.
    if (static_cast<size_t>(n) * 2 > remaining()) {
      return fail(at, "member count " + std::to_string(n) + " exceeds the bytes that remain");
    }
    ClassLayout layout;
    layout.name = name;
    layout.memberNames.reserve(n);
    for (int32_t i = 0; i < n; ++i) {
      std::string_view member;
      if (!string(member, "member name")) return false;
      layout.memberNames.emplace_back(member);
    }
    layout.memberTypes.resize(n);
    // Two passes, because the stream holds the type bytes of all members first and their extra
    // data after that. Merging the loops would read a class name as a type byte.
    for (TypeInfo& t : layout.memberTypes) {
      if (!typeByte(t)) return false;
    }
    for (TypeInfo& t : layout.memberTypes) {
      if (!typeExtra(t)) return false;
    }
    // A system class has no library id in its record, so its layout keeps kNone.
    if (rt == RecordType::ClassWithMembersAndTypes && !libraryRef(layout.library)) return false;
    if (!budget(n, at)) return false;
    uint32_t index = g_.addClass(g_.addLayout(std::move(layout)));
    return define(id, index, at) && push(index, at);
  }

  bool classWithId(size_t at, int32_t& id) {
    int32_t metadata;
    if (!i32(id, "object id") || !i32(metadata, "metadata id")) return false;
    // The metadata id names an earlier object of the same class, not a layout. That object may
    // itself have come from a ClassWithId record, since it too holds the layout's index.
    uint32_t meta = ids_.find(metadata);
    if (meta == kNone || g_.objects[meta].kind != ObjectKind::Class) {
      return fail(at, "ClassWithId refers to " + std::to_string(metadata) + ", no class record");
    }
    uint32_t layout = g_.objects[meta].type;
    // The record is nine bytes long whatever the class, yet adds one value per member, so the
    // budget has to be checked here as well.
    if (!budget(g_.layouts[layout].memberNames.size(), at)) return false;
    uint32_t index = g_.addClass(layout);
    return define(id, index, at) && push(index, at);
  }

  // Common end of the array records; id and length have been read, and count() has refused a
  // negative length. Primitive elements have a fixed size, so their length can be tested exactly:
  // 1000 Int32 need 4000 bytes to remain.
  bool array(size_t at, int32_t id, TypeInfo element, int32_t length) {
    // Elements of other types may come as runs of nulls, a few bytes for any
    // count (a list's spare capacity); the value budget bounds those.
    if (element.binary == BinaryType::Primitive &&
        static_cast<uint64_t>(length) * primitiveSize(element.primitive) > remaining()) {
      return fail(at, "array length " + std::to_string(length) + " exceeds the bytes that remain");
    }
    if (!budget(static_cast<size_t>(length), at)) return false;
    uint32_t index = g_.addArray(g_.addArrayType(std::move(element)), static_cast<uint32_t>(length));
    return define(id, index, at) && push(index, at);
  }

  bool binaryArray(size_t at, int32_t& id) {
    uint8_t shape;
    int32_t rank, length;
    if (!i32(id, "object id") || !u8(shape, "array shape") || !i32(rank, "array rank")) return false;
    // Shapes 0 and 1 are the single and the jagged array. With rank 1 both store one length and no
    // lower bounds, so the same code reads them; a jagged array's inner arrays arrive as elements.
    if (shape > 1) return fail(at, "unsupported array shape " + std::to_string(shape));
    if (rank != 1) return fail(at, "unsupported array rank " + std::to_string(rank));
    if (!count(length, "array length")) return false;
    TypeInfo element;
    if (!typeByte(element) || !typeExtra(element)) return false;
    return array(at, id, std::move(element), length);
  }

  bool singleArray(RecordType rt, size_t at, int32_t& id) {
    int32_t length;
    if (!i32(id, "object id") || !count(length, "array length")) return false;
    TypeInfo element;
    if (rt == RecordType::ArraySinglePrimitive) {
      element.binary = BinaryType::Primitive;
      if (!primitiveType(element.primitive)) return false;
    } else {
      // These two records carry no element type; the record type implies it.
      element.binary = rt == RecordType::ArraySingleString ? BinaryType::String : BinaryType::Object;
    }
    return array(at, id, std::move(element), length);
  }

  bool stringRecord(size_t at, int32_t& id) {
    std::string_view s;
    if (!i32(id, "object id") || !string(s, "string")) return false;
    // Offsets into the shared text are 32 bits wide, so the total over all strings is limited, not
    // just the length of one.
    if (g_.text.size() + s.size() > 0xFFFFFFFFu) return fail(at, "strings too long");
    // A string is complete once read, so no frame is pushed for it.
    return define(id, g_.addString(s), at);
  }

  // One record that defines an object; `id` is its id.
  bool objectRecord(uint8_t rt, size_t at, int32_t& id) {
    switch (static_cast<RecordType>(rt)) {
      case RecordType::ClassWithId: return classWithId(at, id);
      case RecordType::SystemClassWithMembersAndTypes:
      case RecordType::ClassWithMembersAndTypes:
        return classRecord(static_cast<RecordType>(rt), at, id);
      case RecordType::BinaryObjectString: return stringRecord(at, id);
      case RecordType::BinaryArray: return binaryArray(at, id);
      case RecordType::ArraySinglePrimitive:
      case RecordType::ArraySingleObject:
      case RecordType::ArraySingleString: return singleArray(static_cast<RecordType>(rt), at, id);
      default: break;
    }
    // These two types leave the member types to be looked up in the class itself, so the stream
    // alone does not say how to read the values.
    if (rt == 2 || rt == 3) return fail(at, "record type " + std::to_string(rt) + " (members without types) not supported");
    if (!knownRecord(rt)) return fail(at, "unknown record type " + std::to_string(rt));
    return fail(at, "unexpected record type " + std::to_string(rt));
  }

  static bool definesObject(uint8_t rt) {
    return rt == 1 || rt == 4 || rt == 5 || rt == 6 || rt == 7 || rt == 15 || rt == 16 || rt == 17;
  }

  bool readRecordType(uint8_t& rt) {
    // Has its own message, since running out at a record boundary means a missing end mark rather
    // than a cut field.
    if (remaining() == 0) return fail(pos_, "stream ends without MessageEnd");
    rt = in_[pos_++];
    return true;
  }

  // Fills the value at the top of the stack.
  bool member() {
    Frame& f = stack_.back();
    const Object& o = g_.objects[f.object];
    // A class has a type per member, found by the position within the object; an array has one
    // type for all its elements.
    const TypeInfo& t = o.kind == ObjectKind::Class ? g_.layouts[o.type].memberTypes[f.next - o.first]
                                                    : g_.arrayTypes[o.type];
    BinaryType binary = t.binary;
    uint32_t slot = f.next;
    if (binary == BinaryType::Primitive) {
      // Inline values: no record can come between them, so read the whole run.
      if (o.kind == ObjectKind::Array) {
        for (; f.next < f.end; ++f.next) {
          if (!primitive(t.primitive, g_.values[f.next])) return false;
        }
        return true;
      }
      const TypeInfo* types = g_.layouts[o.type].memberTypes.data() - o.first;
      // Stops at the first member that is not primitive. For members Int32, Single, String, one
      // call reads the two numbers and the next call reads the string's record.
      for (; f.next < f.end && types[f.next].binary == BinaryType::Primitive; ++f.next) {
        if (!primitive(types[f.next].primitive, g_.values[f.next])) return false;
      }
      return true;
    }
    bool isClass = o.kind == ObjectKind::Class;
    size_t at = pos_;
    uint8_t rt;
    if (!readRecordType(rt)) return false;
    switch (static_cast<RecordType>(rt)) {
      // Nothing is stored for nulls, single or in runs, because new values start out null.
      case RecordType::ObjectNull: ++f.next; return true;
      case RecordType::ObjectNullMultiple256:
      case RecordType::ObjectNullMultiple: {
        if (isClass) return fail(at, "run of nulls inside a class record");
        int32_t n;
        if (rt == static_cast<uint8_t>(RecordType::ObjectNullMultiple)) {
          if (!i32(n, "null count")) return false;
        } else {
          uint8_t b;
          if (!u8(b, "null count")) return false;
          n = b;
        }
        // Keeps next from passing end, which body() tests for equality: with 3 elements left, a
        // run of 3 finishes the array and a run of 4 fails.
        if (n < 1 || static_cast<uint32_t>(n) > f.end - f.next) {
          return fail(at, "run of " + std::to_string(n) + " nulls where " +
                              std::to_string(f.end - f.next) + " elements remain");
        }
        f.next += static_cast<uint32_t>(n);
        return true;
      }
      case RecordType::MemberReference: {
        int32_t id;
        if (!i32(id, "reference")) return false;
        // Holds the file id until resolve() runs. The cast keeps the bits, so a negative id
        // survives: -3 becomes 0xFFFFFFFD and is cast back to -3.
        g_.values[slot] = Value::object(static_cast<uint32_t>(id));
        ++f.next;
        return true;
      }
      case RecordType::MemberPrimitiveTyped: {
        // Only a slot declared as Object can hold a number with its own type tag; a plain
        // primitive member is stored inline without one.
        if (binary != BinaryType::Object) return fail(at, "boxed primitive where no object is declared");
        PrimitiveType p;
        Value v;
        if (!primitiveType(p) || !primitive(p, v)) return false;
        g_.values[slot] = v;
        ++f.next;
        return true;
      }
      // A library may be declared just before the class that needs it. It fills no slot, so next
      // stays put and the following call reads the record for the same value.
      case RecordType::BinaryLibrary: return library(at);
      case RecordType::MessageEnd: return fail(at, "MessageEnd inside an unfinished record");
      default: break;
    }
    ++f.next;  // before objectRecord: it may push and move the stack
    int32_t id = 0;
    if (!objectRecord(rt, at, id)) return false;
    // Goes through the saved slot number: objectRecord() may have grown the stack, objects,
    // layouts and values, so f, o and t must not be used after it.
    g_.values[slot] = Value::object(static_cast<uint32_t>(id));
    return true;
  }

  // With objects on the stack the next bytes belong to the top one; with an empty stack they start
  // a new top-level record. MessageEnd ends the loop in the second case only, so an unfinished
  // object cannot pass as complete.
  bool body() {
    for (;;) {
      if (!stack_.empty()) {
        Frame& f = stack_.back();
        if (f.next == f.end) {
          stack_.pop_back();
          continue;
        }
        if (!member()) return false;
        continue;
      }
      size_t at = pos_;
      uint8_t rt;
      if (!readRecordType(rt)) return false;
      if (rt == static_cast<uint8_t>(RecordType::MessageEnd)) break;
      if (rt == static_cast<uint8_t>(RecordType::BinaryLibrary)) {
        if (!library(at)) return false;
        continue;
      }
      // Types 2 and 3 and unknown ones go on to objectRecord(), which has more exact messages for
      // them.
      if (!definesObject(rt) && knownRecord(rt) && rt != 2 && rt != 3) {
        return fail(at, "record type " + std::to_string(rt) + " outside any object");
      }
      int32_t id;
      // The id is not needed here, since define() has recorded it; a nested record's id goes into
      // the parent's slot instead.
      if (!objectRecord(rt, at, id)) return false;
    }
    if (pos_ != in_.size()) {
      return fail(pos_, std::to_string(remaining()) + " bytes after MessageEnd");
    }
    return true;
  }

  // Turns ids in values into object indices; notes whether every reference
  // points to an object read later (then there can be no cycle).
  bool resolve() {
    root_ = ids_.find(rootId_);
    // The root id is stored at byte 1, right after the record type.
    if (root_ == kNone) return fail(1, "root object " + std::to_string(rootId_) + " is not defined");
    for (uint32_t index = 0; index < g_.objects.size(); ++index) {
      const Object& o = g_.objects[index];
      // A string's first and count refer to text bytes, so using them on values would rewrite
      // other objects' data.
      if (o.kind == ObjectKind::String) continue;
      Value* v = g_.values.data() + o.first;
      for (uint32_t i = 0; i < o.count; ++i) {
        if (!v[i].isObject()) continue;
        int32_t id = static_cast<int32_t>(v[i].objectIndex());
        uint32_t target = ids_.find(id);
        if (target == kNone) [[unlikely]] {
          return fail(o.offset, "reference to undefined object " + std::to_string(id));
        }
        // Objects are numbered in the order their records start. A reference from 2 to 5 keeps the
        // flag; one from 5 to 2, or from 5 to itself, clears it.
        forwardOnly_ &= target > index;
        // Replaces the id in place, so this pass must run exactly once; a second would take
        // indices for ids.
        v[i].bits = target;
      }
    }
    return true;
  }

  // Depth-first search with its own stack, so long chains do not use up the call stack. White is
  // unvisited, grey is on the current path and black is finished.
  bool acyclic() {
    if (forwardOnly_) return true;  // the usual breadth-first file
    enum : uint8_t { kWhite, kGrey, kBlack };
    std::vector<uint8_t> colour(g_.objects.size(), kWhite);
    std::vector<std::pair<uint32_t, uint32_t>> path;
    for (uint32_t start = 0; start < g_.objects.size(); ++start) {
      if (colour[start] != kWhite) continue;
      colour[start] = kGrey;
      path.push_back({start, 0});
      while (!path.empty()) {
        // Copied rather than referenced, because the push below may move the vector.
        auto [index, k] = path.back();
        const Object& o = g_.objects[index];
        if (o.kind == ObjectKind::String || k == o.count) {
          colour[index] = kBlack;
          path.pop_back();
          continue;
        }
        // Advanced before going down, so that the search resumes at the next value when it comes
        // back to this object.
        ++path.back().second;
        const Value& v = g_.values[o.first + k];
        if (!v.isObject()) continue;
        uint32_t target = v.objectIndex();
        // Grey means the path has come back to itself. Meeting a black object is fine: if 0 refers
        // to 1 and 2, and 2 refers to 1, then 1 is merely shared.
        if (colour[target] == kGrey) {
          return fail(o.offset, "cycle through object " + std::to_string(g_.objects[target].id));
        }
        if (colour[target] == kWhite) {
          colour[target] = kGrey;
          path.push_back({target, 0});
        }
      }
    }
    return true;
  }

  std::span<const uint8_t> in_;
  size_t pos_ = 0;
  ReadLimits lim_;
  Graph g_;
  ReadError err_;
  IdTable ids_;
  // From library id in the stream to index in g_.libraries.
  std::unordered_map<int32_t, uint32_t> libs_;
  // Objects being filled, innermost last.
  std::vector<Frame> stack_;
  size_t valueBudget_ = 0;
  int32_t rootId_ = 0;
  uint32_t root_ = kNone;
  // Cleared by resolve() at the first reference that does not point to a later object; acyclic()
  // then has to search.
  bool forwardOnly_ = true;
};

}  // namespace

// Uses a fresh parser per call, since run() moves its graph or error out. The graph owns copies of
// its names and strings, so it does not depend on bytes after the return.
ReadResult readGraph(std::span<const uint8_t> bytes, const ReadLimits& limits) {
  return Parser(bytes, limits).run();
}

}  // namespace sl::nrbf
