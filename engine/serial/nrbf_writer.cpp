#include "engine/serial/nrbf_writer.h"

#include <bit>
#include <cassert>
#include <cstring>

namespace sl::nrbf {
namespace {

static_assert(std::endian::native == std::endian::little, "the wire format is little-endian");

// Grows by doubling and writes through a pointer: push_back per byte costs
// more than the whole rest of the writer.
class Sink {
 public:
  explicit Sink(std::vector<uint8_t>& buf) : buf_(buf) {}
  ~Sink() { buf_.resize(len_); }

  void ensure(size_t n) {
    if (len_ + n > buf_.size()) buf_.resize(std::max(buf_.size() * 2, len_ + n + 4096));
  }
  void u8(uint8_t v) {
    ensure(1);
    buf_[len_++] = v;
  }
  void raw(const void* p, size_t n) {
    ensure(n);
    std::memcpy(buf_.data() + len_, p, n);
    len_ += n;
  }
  void i32(int32_t v) { raw(&v, 4); }
  void record(RecordType t) { u8(static_cast<uint8_t>(t)); }
  void string(std::string_view s) {
    uint32_t n = static_cast<uint32_t>(s.size());
    do {
      uint8_t b = n & 0x7F;
      n >>= 7;
      u8(n ? (b | 0x80) : b);
    } while (n);
    raw(s.data(), s.size());
  }

 private:
  std::vector<uint8_t>& buf_;
  size_t len_ = 0;
};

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
    objectIds_[root] = ++counter_;
    out_.record(RecordType::SerializedStreamHeader);
    out_.i32(objectIds_[root]);
    out_.i32(-1);
    out_.i32(1);
    out_.i32(0);
    if (g_.objects[root].kind == ObjectKind::String) {
      writeString(root);
    } else {
      queue_.push_back(root);
    }
    for (size_t head = 0; head < queue_.size(); ++head) writeObject(queue_[head]);
    out_.record(RecordType::MessageEnd);
  }

 private:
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
      out_.record(RecordType::ClassWithId);
      out_.i32(objectIds_[index]);
      out_.i32(layoutFirst_[o.type]);
    } else {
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
      for (const TypeInfo& t : layout.memberTypes) typeByte(t);
      for (const TypeInfo& t : layout.memberTypes) typeExtra(t);
      if (layout.library != kNone) out_.i32(libraryIds_[layout.library]);
    }
    const Value* v = g_.values.data() + o.first;
    for (uint32_t i = 0; i < o.count; ++i) writeValue(layout.memberTypes[i], v[i]);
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
    const Value* v = g_.values.data() + o.first;
    uint32_t nulls = 0;
    for (uint32_t i = 0; i < o.count; ++i) {
      if (v[i].isNull() && element.binary != BinaryType::Primitive) {
        ++nulls;
        continue;
      }
      flushNulls(nulls);
      nulls = 0;
      writeValue(element, v[i]);
    }
    flushNulls(nulls);
  }

  void flushNulls(uint32_t n) {
    if (n == 0) return;
    if (n == 1) {
      out_.record(RecordType::ObjectNull);
    } else if (n < 256) {
      out_.record(RecordType::ObjectNullMultiple256);
      out_.u8(static_cast<uint8_t>(n));
    } else {
      out_.record(RecordType::ObjectNullMultiple);
      out_.i32(static_cast<int32_t>(n));
    }
  }

  void writeValue(const TypeInfo& t, const Value& v) {
    if (t.binary == BinaryType::Primitive) {
      assert(v.is(t.primitive));
      out_.raw(&v.bits, primitiveSize(t.primitive));
      return;
    }
    switch (v.kind) {
      case Value::Kind::Null: out_.record(RecordType::ObjectNull); return;
      case Value::Kind::Primitive:
        assert(t.binary == BinaryType::Object);
        out_.record(RecordType::MemberPrimitiveTyped);
        out_.u8(static_cast<uint8_t>(v.type));
        out_.raw(&v.bits, primitiveSize(v.type));
        return;
      case Value::Kind::Object: break;
    }
    uint32_t target = v.objectIndex();
    assert(target < g_.objects.size());
    if (objectIds_[target] == 0) {
      objectIds_[target] = ++counter_;
      if (g_.objects[target].kind == ObjectKind::String) {
        writeString(target);
        return;
      }
      queue_.push_back(target);
    }
    out_.record(RecordType::MemberReference);
    out_.i32(objectIds_[target]);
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
  out.resize(out.capacity());
  Writer(graph, out).run(root);
}

}  // namespace sl::nrbf
