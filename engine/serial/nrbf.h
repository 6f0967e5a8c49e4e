#pragma once

// The object model of the .NET Remoting Binary Format: class records with
// typed members, arrays, strings and references. The reader fills it from
// bytes, the writer turns it into bytes. Objects refer to each other by index
// into `objects`; file ids exist only on the wire.

#include <cassert>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sl::nrbf {

enum class RecordType : uint8_t {
  SerializedStreamHeader = 0,
  ClassWithId = 1,
  SystemClassWithMembers = 2,
  ClassWithMembers = 3,
  SystemClassWithMembersAndTypes = 4,
  ClassWithMembersAndTypes = 5,
  BinaryObjectString = 6,
  BinaryArray = 7,
  MemberPrimitiveTyped = 8,
  MemberReference = 9,
  ObjectNull = 10,
  MessageEnd = 11,
  BinaryLibrary = 12,
  ObjectNullMultiple256 = 13,
  ObjectNullMultiple = 14,
  ArraySinglePrimitive = 15,
  ArraySingleObject = 16,
  ArraySingleString = 17,
};

enum class BinaryType : uint8_t {
  Primitive = 0,
  String = 1,
  Object = 2,
  SystemClass = 3,
  Class = 4,
  ObjectArray = 5,
  StringArray = 6,
  PrimitiveArray = 7,
};

enum class PrimitiveType : uint8_t {
  None = 0,
  Boolean = 1,
  Byte = 2,
  Char = 3,
  Decimal = 5,
  Double = 6,
  Int16 = 7,
  Int32 = 8,
  Int64 = 9,
  SByte = 10,
  Single = 11,
  TimeSpan = 12,
  DateTime = 13,
  UInt16 = 14,
  UInt32 = 15,
  UInt64 = 16,
  Null = 17,
  String = 18,
};

inline constexpr uint32_t kNone = 0xFFFFFFFFu;

// Byte size of a fixed-size primitive on the wire; 0 for the ones we do not
// carry (Char and Decimal have variable encodings, Null and String are not values).
constexpr uint32_t primitiveSize(PrimitiveType t) {
  switch (t) {
    case PrimitiveType::Boolean:
    case PrimitiveType::Byte:
    case PrimitiveType::SByte: return 1;
    case PrimitiveType::Int16:
    case PrimitiveType::UInt16: return 2;
    case PrimitiveType::Int32:
    case PrimitiveType::UInt32:
    case PrimitiveType::Single: return 4;
    case PrimitiveType::Int64:
    case PrimitiveType::UInt64:
    case PrimitiveType::Double:
    case PrimitiveType::TimeSpan:
    case PrimitiveType::DateTime: return 8;
    default: return 0;
  }
}

// The declared type of a member or of an array's elements.
struct TypeInfo {
  BinaryType binary = BinaryType::Object;
  PrimitiveType primitive = PrimitiveType::None;  // Primitive, PrimitiveArray
  std::string className;                          // SystemClass, Class
  uint32_t library = kNone;                       // Class: index into Graph::libraries

  static TypeInfo ofPrimitive(PrimitiveType t) { return {BinaryType::Primitive, t, {}, kNone}; }
  static TypeInfo ofString() { return {BinaryType::String, PrimitiveType::None, {}, kNone}; }
  static TypeInfo ofObject() { return {BinaryType::Object, PrimitiveType::None, {}, kNone}; }
  static TypeInfo ofClass(std::string name, uint32_t library) {
    return {BinaryType::Class, PrimitiveType::None, std::move(name), library};
  }
  static TypeInfo ofSystemClass(std::string name) {
    return {BinaryType::SystemClass, PrimitiveType::None, std::move(name), kNone};
  }
};

// Name and members of a class; shared by every object of that class.
struct ClassLayout {
  std::string name;
  uint32_t library = kNone;  // kNone: a system class
  std::vector<std::string> memberNames;
  std::vector<TypeInfo> memberTypes;

  // Index of the member of that name, or -1.
  int memberIndex(std::string_view member) const;
};

struct Library {
  int32_t id = 0;  // id in the file read; the writer assigns its own
  std::string name;
};

// One member value or array element.
struct Value {
  enum class Kind : uint8_t { Null, Primitive, Object };
  Kind kind = Kind::Null;
  PrimitiveType type = PrimitiveType::None;  // Primitive
  uint64_t bits = 0;                         // raw little-endian primitive, or object index

  static Value null() { return {}; }
  static Value object(uint32_t index) { return {Kind::Object, PrimitiveType::None, index}; }
  static Value primitive(PrimitiveType t, uint64_t raw) { return {Kind::Primitive, t, raw}; }
  static Value single(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return primitive(PrimitiveType::Single, u);
  }
  static Value int32(int32_t i) { return primitive(PrimitiveType::Int32, static_cast<uint32_t>(i)); }

  bool isNull() const { return kind == Kind::Null; }
  bool isObject() const { return kind == Kind::Object; }
  bool is(PrimitiveType t) const { return kind == Kind::Primitive && type == t; }
  uint32_t objectIndex() const { return static_cast<uint32_t>(bits); }
  float asSingle() const {
    uint32_t u = static_cast<uint32_t>(bits);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
  }
  double asDouble() const {
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
  }
  int32_t asInt32() const { return static_cast<int32_t>(static_cast<uint32_t>(bits)); }
};

enum class ObjectKind : uint8_t { Class, Array, String };

struct Object {
  ObjectKind kind = ObjectKind::Class;
  int32_t id = 0;       // id in the file read
  uint32_t type = 0;    // Class: index into layouts; Array: index into arrayTypes
  uint32_t first = 0;   // Class, Array: first value; String: first byte of Graph::text
  uint32_t count = 0;   // members, elements or bytes
  uint32_t offset = 0;  // where its record starts in the file read
};

class Graph {
 public:
  std::vector<Library> libraries;
  std::vector<ClassLayout> layouts;
  std::vector<TypeInfo> arrayTypes;  // element type of each array type
  std::vector<Object> objects;
  std::vector<Value> values;
  std::string text;  // bytes of all strings
  uint32_t root = kNone;

  uint32_t addLibrary(std::string name);
  uint32_t addLayout(ClassLayout layout);
  uint32_t addArrayType(TypeInfo element);
  // New objects start with every member or element null. Spans from
  // valuesOf() are invalidated by the next add.
  uint32_t addClass(uint32_t layout) {
    return addValues(ObjectKind::Class, layout, static_cast<uint32_t>(layouts[layout].memberNames.size()));
  }
  uint32_t addArray(uint32_t arrayType, uint32_t length) { return addValues(ObjectKind::Array, arrayType, length); }
  // With the values given; a reference may name an object added later.
  uint32_t addClass(uint32_t layout, std::span<const Value> members) {
    assert(members.size() == layouts[layout].memberNames.size());
    return addValues(ObjectKind::Class, layout, members);
  }
  uint32_t addArray(uint32_t arrayType, std::span<const Value> elements) {
    return addValues(ObjectKind::Array, arrayType, elements);
  }
  uint32_t addString(std::string_view s);
  void reserve(size_t objectCount, size_t valueCount);

  std::span<Value> valuesOf(uint32_t object) {
    const Object& o = objects[object];
    return {values.data() + o.first, o.count};
  }
  std::span<const Value> valuesOf(uint32_t object) const {
    const Object& o = objects[object];
    return {values.data() + o.first, o.count};
  }
  std::string_view stringOf(uint32_t object) const {
    const Object& o = objects[object];
    return {text.data() + o.first, o.count};
  }
  const ClassLayout& layoutOf(uint32_t object) const { return layouts[objects[object].type]; }

 private:
  uint32_t addValues(ObjectKind kind, uint32_t type, uint32_t count) {
    Object& o = objects.emplace_back();
    o.kind = kind;
    o.type = type;
    o.first = static_cast<uint32_t>(values.size());
    o.count = count;
    values.resize(values.size() + count);
    return static_cast<uint32_t>(objects.size() - 1);
  }
  uint32_t addValues(ObjectKind kind, uint32_t type, std::span<const Value> given) {
    Object& o = objects.emplace_back();
    o.kind = kind;
    o.type = type;
    o.first = static_cast<uint32_t>(values.size());
    o.count = static_cast<uint32_t>(given.size());
    values.insert(values.end(), given.begin(), given.end());
    return static_cast<uint32_t>(objects.size() - 1);
  }
};

}  // namespace sl::nrbf
