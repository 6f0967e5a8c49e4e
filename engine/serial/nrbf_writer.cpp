/*
 * Serializes an object graph into a flat byte message in a single forward pass. Writer gives an
 * object its id when a value first points to it, so a reference can go out before the record it
 * names, and a queue holds the objects still to be written. Bytes pass through Sink, which keeps
 * the output vector larger than its content while writing. The vector has its final length only
 * after Writer, and the Sink inside it, is destroyed.
 */
#include "engine/serial/nrbf_writer.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

namespace sl::nrbf {
namespace {

// Integers are copied from memory straight into the output with no byte swap, which holds only on
// such a host.
static_assert(std::endian::native == std::endian::little, "the wire format is little-endian");

// Bytes go through a cursor: hot loops take room once for a batch of values
// and write through a local pointer (byte stores through a member would make
// the compiler reload it after every store).
class Sink {
 public:
  explicit Sink(std::vector<uint8_t>& buf) : buf_(buf) {}
  // Cuts off the spare space that room() added; until this runs, the vector's size says nothing
  // about how much was written.
  ~Sink() { buf_.resize(len_); }

  // Makes space for n bytes without counting them as written; commit() does that. The pointer
  // lasts only until the next call, since growing may move the buffer. With size 1000, 990 bytes
  // written and n = 20, the new size is max(2000, 5106) = 5106.
  uint8_t* room(size_t n) {
    if (len_ + n > buf_.size()) buf_.resize(std::max(buf_.size() * 2, len_ + n + 4096));
    return buf_.data() + len_;
  }
  // The end pointer must derive from the latest room() call, because the length is measured from
  // the buffer's current start.
  void commit(uint8_t* end) { len_ = static_cast<size_t>(end - buf_.data()); }

  void u8(uint8_t v) { commit(put8(room(1), v)); }
  void raw(const void* p, size_t n) { commit(putRaw(room(n), p, n)); }
  void i32(int32_t v) { commit(put32(room(4), v)); }
  void record(RecordType t) { u8(static_cast<uint8_t>(t)); }
  void string(std::string_view s) {
    uint8_t* p = room(5 + s.size());
    uint32_t n = static_cast<uint32_t>(s.size());
    // The length goes out seven bits at a time, lowest first, with the high bit set while more
    // follow: 300 becomes AC 02. Testing at the end gives an empty string its single zero byte,
    // and 32 bits never need more than the five bytes reserved.
    do {
      uint8_t b = n & 0x7F;
      n >>= 7;
      *p++ = n ? (b | 0x80) : b;
    } while (n);
    commit(putRaw(p, s.data(), s.size()));
  }

  static uint8_t* put8(uint8_t* p, uint8_t v) {
    *p = v;
    return p + 1;
  }
  static uint8_t* put32(uint8_t* p, int32_t v) {
    std::memcpy(p, &v, 4);
    return p + 4;
  }
  static uint8_t* putRaw(uint8_t* p, const void* src, size_t n) {
    std::memcpy(p, src, n);
    return p + n;
  }

 private:
  std::vector<uint8_t>& buf_;
  size_t len_ = 0;
};

// The most one value can take: MemberPrimitiveTyped of an 8-byte primitive,
// or a null run standing for at least one value.
constexpr size_t kMaxValueBytes = 10;

class Writer {
 public:
  Writer(const Graph& g, std::vector<uint8_t>& out)
      : g_(g),
        out_(out),
        objectIds_(g.objects.size(), 0),
        libraryIds_(g.libraries.size(), 0),
        layoutFirst_(g.layouts.size(), 0) {
    queue_.reserve(g.objects.size());
  }

  void run(uint32_t root) {
    assert(root < g_.objects.size());
    // The counter is raised before use, so ids start at 1 and 0 can mean "not met yet" in the id
    // tables. The root takes its id here because the header names it.
    objectIds_[root] = ++counter_;
    out_.record(RecordType::SerializedStreamHeader);
    out_.i32(objectIds_[root]);
    out_.i32(-1);
    out_.i32(1);
    out_.i32(0);
    // A string refers to nothing else, so its record is the whole body and the queue stays empty.
    if (g_.objects[root].kind == ObjectKind::String) {
      writeString(root);
    } else {
      queue_.push_back(root);
    }
    // Loops by index because writeObject appends to the queue while it is being walked.
    for (size_t head = 0; head < queue_.size(); ++head) writeObject(queue_[head]);
    out_.record(RecordType::MessageEnd);
  }

 private:
  // Must run before the record that uses the library is begun, since it writes a record of its
  // own. Later calls for the same library write nothing.
  void needLibrary(uint32_t lib) {
    if (lib == kNone || libraryIds_[lib] != 0) return;
    libraryIds_[lib] = ++counter_;
    out_.record(RecordType::BinaryLibrary);
    out_.i32(libraryIds_[lib]);
    out_.string(g_.libraries[lib].name);
  }

  void typeByte(const TypeInfo& t) { out_.u8(static_cast<uint8_t>(t.binary)); }

  void typeExtra(const TypeInfo& t) {
    switch (t.binary) {
      case BinaryType::Primitive:
      case BinaryType::PrimitiveArray: out_.u8(static_cast<uint8_t>(t.primitive)); break;
      case BinaryType::SystemClass: out_.string(t.className); break;
      case BinaryType::Class:
        out_.string(t.className);
        // Relies on an earlier needLibrary() for this type; without it the id written would be 0.
        out_.i32(libraryIds_[t.library]);
        break;
      default: break;
    }
  }

  void writeObject(uint32_t index) {
    const Object& o = g_.objects[index];
    if (o.kind == ObjectKind::Class) {
      writeClass(index, o);
    } else if (o.kind == ObjectKind::Array) {
      writeArray(index, o);
    } else {
      writeString(index);  // only a string root reaches the queue
    }
  }

  void writeClass(uint32_t index, const Object& o) {
    const ClassLayout& layout = g_.layouts[o.type];
    if (layoutFirst_[o.type] != 0) {
      uint8_t* p = Sink::put8(out_.room(9), static_cast<uint8_t>(RecordType::ClassWithId));
      p = Sink::put32(p, objectIds_[index]);
      out_.commit(Sink::put32(p, layoutFirst_[o.type]));
    } else {
      // Later objects of this class name this one's id in place of repeating the names and types.
      layoutFirst_[o.type] = objectIds_[index];
      needLibrary(layout.library);
      for (const TypeInfo& t : layout.memberTypes) {
        if (t.binary == BinaryType::Class) needLibrary(t.library);
      }
      out_.record(layout.library == kNone ? RecordType::SystemClassWithMembersAndTypes
                                          : RecordType::ClassWithMembersAndTypes);
      out_.i32(objectIds_[index]);
      out_.string(layout.name);
      out_.i32(static_cast<int32_t>(layout.memberNames.size()));
      for (const std::string& name : layout.memberNames) out_.string(name);
      // Two passes, because all the type bytes come before any of the details. An Int32 member
      // followed by a String member gives both type bytes, then only the primitive code, as String
      // has no detail.
      for (const TypeInfo& t : layout.memberTypes) typeByte(t);
      for (const TypeInfo& t : layout.memberTypes) typeExtra(t);
      if (layout.library != kNone) out_.i32(libraryIds_[layout.library]);
    }
    // The types are indexed alongside the values, so the layout needs at least o.count member
    // types.
    writeValues(layout.memberTypes.data(), false, g_.values.data() + o.first, o.count);
  }

  void writeArray(uint32_t index, const Object& o) {
    const TypeInfo& element = g_.arrayTypes[o.type];
    int32_t id = objectIds_[index];
    int32_t length = static_cast<int32_t>(o.count);
    switch (element.binary) {
      case BinaryType::Primitive:
        out_.record(RecordType::ArraySinglePrimitive);
        out_.i32(id);
        out_.i32(length);
        out_.u8(static_cast<uint8_t>(element.primitive));
        break;
      case BinaryType::Object:
      case BinaryType::String:
        out_.record(element.binary == BinaryType::Object ? RecordType::ArraySingleObject
                                                         : RecordType::ArraySingleString);
        out_.i32(id);
        out_.i32(length);
        break;
      default:
        if (element.binary == BinaryType::Class) needLibrary(element.library);
        out_.record(RecordType::BinaryArray);
        out_.i32(id);
        out_.u8(0);  // single
        out_.i32(1);  // rank
        out_.i32(length);
        typeByte(element);
        typeExtra(element);
        break;
    }
    writeValues(&element, true, g_.values.data() + o.first, o.count);
  }

  // Fixed-size stores; see the reader's load().
  static uint8_t* putPrimitive(uint8_t* p, uint64_t bits, uint32_t n) {
    switch (n) {
      case 1: *p = static_cast<uint8_t>(bits); break;
      case 2: {
        uint16_t u = static_cast<uint16_t>(bits);
        std::memcpy(p, &u, 2);
        break;
      }
      case 4: {
        uint32_t u = static_cast<uint32_t>(bits);
        std::memcpy(p, &u, 4);
        break;
      }
      default: std::memcpy(p, &bits, 8); break;
    }
    return p + n;
  }

  // Picks the shortest form: one null takes 1 byte, 255 take 2 and 256 take 5. Callers pass at
  // least 1.
  static uint8_t* putNulls(uint8_t* p, uint32_t n) {
    if (n == 1) return Sink::put8(p, static_cast<uint8_t>(RecordType::ObjectNull));
    if (n < 256) {
      p = Sink::put8(p, static_cast<uint8_t>(RecordType::ObjectNullMultiple256));
      return Sink::put8(p, static_cast<uint8_t>(n));
    }
    p = Sink::put8(p, static_cast<uint8_t>(RecordType::ObjectNullMultiple));
    return Sink::put32(p, static_cast<int32_t>(n));
  }

  // Member values (each with its own type) or array elements (all of
  // `types[0]`, runs of nulls compressed). A string seen for the first time
  // is written inline, which leaves the batch and starts another.
  void writeValues(const TypeInfo* types, bool array, const Value* v, uint32_t count) {
    uint32_t i = 0;
    while (i < count) {
      // Reserves the worst case for everything left, so the loop below can write through p with no
      // further checks.
      uint8_t* p = out_.room(static_cast<size_t>(count - i) * kMaxValueBytes);
      uint32_t nulls = 0;
      int32_t pendingString = -1;
      for (; i < count; ++i) {
        const TypeInfo& t = array ? types[0] : types[i];
        const Value& x = v[i];
        // The declared type already tells the reader what follows, so the value goes out bare,
        // with no record byte.
        if (t.binary == BinaryType::Primitive) {
          assert(x.is(t.primitive));
          p = putPrimitive(p, x.bits, primitiveSize(t.primitive));
          continue;
        }
        if (x.kind == Value::Kind::Null) {
          if (array) {
            ++nulls;
          } else {
            p = Sink::put8(p, static_cast<uint8_t>(RecordType::ObjectNull));
          }
          continue;
        }
        // The run must be written before the value that ends it, or the elements would change
        // order.
        if (nulls) {
          p = putNulls(p, nulls);
          nulls = 0;
        }
        if (x.kind == Value::Kind::Primitive) {
          assert(t.binary == BinaryType::Object);
          p = Sink::put8(p, static_cast<uint8_t>(RecordType::MemberPrimitiveTyped));
          p = Sink::put8(p, static_cast<uint8_t>(x.type));
          p = putPrimitive(p, x.bits, primitiveSize(x.type));
          continue;
        }
        uint32_t target = x.objectIndex();
        assert(target < g_.objects.size());
        if (objectIds_[target] == 0) {
          // The id is set before the target is written, so a cycle or a second reference finds it
          // and the object is queued only once.
          objectIds_[target] = ++counter_;
          if (g_.objects[target].kind == ObjectKind::String) {
            pendingString = static_cast<int32_t>(target);
            // Steps past the string, whose inline record stands in for this value; the next batch
            // resumes after it. An array holding the same string, two nulls and that string again
            // gives the string record, a null run of 2 and a reference.
            ++i;
            break;
          }
          queue_.push_back(target);
        }
        p = Sink::put8(p, static_cast<uint8_t>(RecordType::MemberReference));
        p = Sink::put32(p, objectIds_[target]);
      }
      if (nulls) p = putNulls(p, nulls);
      // Must come before writeString, which appends at the committed length and may move the
      // buffer, leaving p dangling.
      out_.commit(p);
      if (pendingString >= 0) writeString(static_cast<uint32_t>(pendingString));
    }
  }

  void writeString(uint32_t index) {
    out_.record(RecordType::BinaryObjectString);
    out_.i32(objectIds_[index]);
    out_.string(g_.stringOf(index));
  }

  const Graph& g_;
  Sink out_;
  std::vector<int32_t> objectIds_;
  std::vector<int32_t> libraryIds_;
  std::vector<int32_t> layoutFirst_;  // id of the first object written per class
  std::vector<uint32_t> queue_;
  int32_t counter_ = 0;
};

}  // namespace

void writeGraph(const Graph& graph, uint32_t root, std::vector<uint8_t>& out) {
  // Most values take 4 or 5 bytes, most objects a 9-byte record head.
  size_t estimate = graph.values.size() * 5 + graph.objects.size() * 9 + graph.text.size() + 1024;
  // Starts with all the capacity the caller's vector already has, or the estimate if larger, so
  // growth in mid-write is rare. For 1000 values, 100 objects and a text size of 2000 the estimate
  // is 5000 + 900 + 2000 + 1024 = 8924.
  out.resize(std::max(out.capacity(), estimate));
  // The temporary Writer dies at the end of this statement, which trims the vector before the
  // function returns.
  Writer(graph, out).run(root);
}

}  // namespace sl::nrbf
