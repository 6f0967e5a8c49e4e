/*
 * Checks the graph writer and reader against each other, and the reader against hand-spelled
 * streams. Sample builds a graph, writeGraph turns it into bytes, readGraph turns those into a
 * second graph, and expectSame walks both from their roots. Object indices belong to one graph and
 * may differ between the two, so the comparison goes by shape and content. Streams spelled with
 * NrbfBytes cover what Sample does not: unusual ids and record orders, and malformed input, where
 * the mark left by here() is compared with the reported offset. The last test cuts and flips the
 * written bytes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "engine/serial/nrbf_reader.h"
#include "engine/serial/nrbf_writer.h"
#include "serial/nrbf_bytes.h"

namespace sl::nrbf {
namespace {

using test::NrbfBytes;

// A graph with every kind of thing the writer knows: a system class root,
// user classes sharing metadata, a shared object, strings (one repeated),
// primitive, object and class-typed arrays with runs of nulls of every length.
struct Sample {
  Graph g;
  uint32_t root = 0;

  // Layouts and array types come first because objects are created from them, and objects come
  // before links because Value::object takes the index that creation returned. Slots left unset,
  // such as pv[1] and bv[1], count as null, which is how the null runs arise.
  Sample() {
    uint32_t lib = g.addLibrary("Sample.Lib, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null");
    // Names and types are parallel lists matched by position, and v[0] to v[2] below follow the
    // same order.
    uint32_t point = g.addLayout({"Point", lib, {"x", "d", "name"},
                                  {TypeInfo::ofPrimitive(PrimitiveType::Single),
                                   TypeInfo::ofPrimitive(PrimitiveType::Double), TypeInfo::ofString()}});
    // Holder itself has no library, but the types of points, first and again name lib, so the
    // library still has to be written.
    uint32_t holder = g.addLayout({"Holder", kNone, {"points", "ints", "boxes", "first", "again", "n"},
                          {TypeInfo::ofClass("Point[]", lib), TypeInfo::ofObject(), TypeInfo::ofObject(),
                           TypeInfo::ofClass("Point", lib), TypeInfo::ofClass("Point", lib),
                           TypeInfo::ofPrimitive(PrimitiveType::Int64)}});
    uint32_t pointArray = g.addArrayType(TypeInfo::ofClass("Point", lib));
    uint32_t intArray = g.addArrayType(TypeInfo::ofPrimitive(PrimitiveType::Int32));
    uint32_t objectArray = g.addArrayType(TypeInfo::ofObject());

    root = g.addClass(holder);
    // Slots 0 to 6 hold three links and the runs of 1 and 3 nulls, slots 7 to 306 the run of 300,
    // and slot 307 the last point: 7 + 300 + 1 = 308. Moving a link changes the run lengths that
    // the null record checks look for.
    uint32_t points = g.addArray(pointArray, 308);
    uint32_t ints = g.addArray(intArray, 3);
    uint32_t boxes = g.addArray(objectArray, 3);
    uint32_t hello = g.addString("héllo");
    std::vector<uint32_t> made;
    for (int i = 0; i < 3; ++i) {
      uint32_t p = g.addClass(point);
      auto v = g.valuesOf(p);
      v[0] = Value::single(0.5f * static_cast<float>(i));
      // For i = 0 this gives -0.0, which equals 0.0 but has different bits. The value is stored
      // and later compared as raw bits, so a lost sign would show.
      double d = -1.25 * i;
      uint64_t bits;
      std::memcpy(&bits, &d, 8);
      v[1] = Value::primitive(PrimitiveType::Double, bits);
      // Points 0 and 2 share one string object and point 1 has none, which covers both a repeated
      // string and a null inside a class record.
      v[2] = i == 1 ? Value::null() : Value::object(hello);
      made.push_back(p);
    }
    auto pv = g.valuesOf(points);
    // A point, 1 null, the shared point, 3 nulls, the first point again, 300 nulls, a point.
    pv[0] = Value::object(made[0]);
    pv[2] = Value::object(made[1]);
    pv[6] = Value::object(made[0]);
    pv[307] = Value::object(made[2]);
    auto iv = g.valuesOf(ints);
    for (int i = 0; i < 3; ++i) iv[i] = Value::int32(i * 1000 - 7);
    auto bv = g.valuesOf(boxes);
    // The array's element type is only Object, so the Int32 type has to travel with the value
    // itself.
    bv[0] = Value::int32(42);
    bv[2] = Value::object(g.addString("boxed"));
    auto rv = g.valuesOf(root);
    rv[0] = Value::object(points);
    rv[1] = Value::object(ints);
    rv[2] = Value::object(boxes);
    rv[3] = Value::object(made[1]);
    rv[4] = Value::object(made[1]);
    // Wider than 32 bits and made of eight different bytes, so a lost high half or a misplaced
    // byte changes the value.
    rv[5] = Value::primitive(PrimitiveType::Int64, 0x0123456789ABCDEFull);
  }
};

// Structural equality: same shape reachable from the roots.
void expectSame(const Graph& a, uint32_t ra, const Graph& b, uint32_t rb) {
  std::vector<std::pair<uint32_t, uint32_t>> todo{{ra, rb}};
  // Indexed by object of a: the object of b it was paired with, or -1 before its first visit.
  // Expanding an object of a only once keeps shared objects from being walked again, and a second
  // arrival must lead to the same partner, so a shared object that came back as two copies fails.
  std::vector<int> seen(a.objects.size(), -1);
  while (!todo.empty()) {
    auto [x, y] = todo.back();
    todo.pop_back();
    if (seen[x] >= 0) {
      EXPECT_EQ(static_cast<uint32_t>(seen[x]), y) << "sharing differs";
      continue;
    }
    seen[x] = static_cast<int>(y);
    const Object& ox = a.objects[x];
    const Object& oy = b.objects[y];
    // A failed ASSERT leaves only expectSame; the calling test carries on with its next line.
    ASSERT_EQ(ox.kind, oy.kind);
    if (ox.kind == ObjectKind::String) {
      EXPECT_EQ(a.stringOf(x), b.stringOf(y));
      continue;
    }
    if (ox.kind == ObjectKind::Class) {
      EXPECT_EQ(a.layoutOf(x).name, b.layoutOf(y).name);
      EXPECT_EQ(a.layoutOf(x).memberNames, b.layoutOf(y).memberNames);
    }
    // Must stop here on a mismatch, since the loop below indexes both value lists by the count of
    // a.
    ASSERT_EQ(ox.count, oy.count);
    auto vx = a.valuesOf(x);
    auto vy = b.valuesOf(y);
    for (uint32_t i = 0; i < ox.count; ++i) {
      // Equal kinds are required before going on, because the branches below test only the value
      // of a and then read the one of b in the same way.
      ASSERT_EQ(vx[i].kind, vy[i].kind) << "value " << i;
      if (vx[i].isObject()) {
        todo.push_back({vx[i].objectIndex(), vy[i].objectIndex()});
      } else if (!vx[i].isNull()) {
        EXPECT_EQ(vx[i].type, vy[i].type);
        EXPECT_EQ(vx[i].bits, vy[i].bits);
      }
    }
  }
}

TEST(NrbfGraph, RoundTripKeepsEveryKindOfValueAndSharing) {
  Sample s;
  std::vector<uint8_t> bytes;
  writeGraph(s.g, s.root, bytes);
  auto r = readGraph(bytes);
  ASSERT_TRUE(r.ok) << r.error.offset << ": " << r.error.reason;
  expectSame(s.g, s.root, r.graph, r.graph.root);
  EXPECT_EQ(r.graph.libraries.size(), 1u);
  // The repeated string is written once and referenced after.
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Two points refer to this string. The first and last match fall on the same offset only if it
  // was not written twice.
  EXPECT_EQ(text.find("héllo"), text.rfind("héllo"));
}

TEST(NrbfGraph, WriterNumbersBreadthFirstAndCompressesNullRuns) {
  Sample s;
  std::vector<uint8_t> bytes;
  writeGraph(s.g, s.root, bytes);
  auto r = readGraph(bytes);
  ASSERT_TRUE(r.ok);
  const Graph& g = r.graph;
  // Root 1, its library 2, then members in order: points 3, ints 4, boxes 5,
  // the shared point 6; array elements of points after that.
  EXPECT_EQ(g.objects[g.root].id, 1);
  EXPECT_EQ(g.libraries[0].id, 2);
  auto rv = g.valuesOf(g.root);
  // Depth-first numbering would give 4 to the first element of points. Here ints gets it, because
  // the root's members are numbered before the elements of points.
  EXPECT_EQ(g.objects[rv[0].objectIndex()].id, 3);
  EXPECT_EQ(g.objects[rv[1].objectIndex()].id, 4);
  EXPECT_EQ(g.objects[rv[2].objectIndex()].id, 5);
  // The same point is also element 2 of points, but the root's member comes earlier in
  // breadth-first order and settles the id.
  EXPECT_EQ(g.objects[rv[3].objectIndex()].id, 6);
  // One of each null form for the runs of 1, 3 and 300.
  auto count = [&](std::vector<uint8_t> seq) {
    int n = 0;
    // Tries every offset, whether or not a record starts there. Adding the length to i, rather
    // than subtracting it from the size, avoids unsigned wraparound on short input.
    for (size_t i = 0; i + seq.size() <= bytes.size(); ++i) n += std::equal(seq.begin(), seq.end(), bytes.begin() + i);
    return n;
  };
  // A run of 3 fits the form with a one-byte count. The check is "at least one" because the bytes
  // 13, 3 may also turn up inside other data.
  EXPECT_GE(count({13, 3}), 1);
  // 300 does not fit in one byte, so the count is a four-byte integer, low byte first: 44 + 1 *
  // 256.
  EXPECT_EQ(count({14, 44, 1, 0, 0}), 1);  // 300 nulls
}

TEST(NrbfGraph, ReaderResolvesIdsInAnyOrderInlineObjectsAndLateLibraries) {
  // Ids negative, huge and descending; a reference ahead of its target; a
  // library declared between member values; a class record nested inline.
  NrbfBytes b;
  // The header names root -5 before any object exists. ref(3) fills Inner's only member, which
  // also completes -5, so the class with id 3 follows as a top-level record and the reference can
  // be resolved only after it was read.
  b.header(-5)
      .library(1000000, "Anything")
      .objectHolder(-5, "Holder", 1000000)
      .library(77, "Other")
      .objectHolder(2000000000, "Inner", 77)  // inline value of -5's member
      .ref(3)
      .floatClass(3, "V", {"x"}, 77)
      .f32(2.5f)
      .end();
  auto r = readGraph(b.b);
  ASSERT_TRUE(r.ok) << r.error.offset << ": " << r.error.reason;
  const Graph& g = r.graph;
  EXPECT_EQ(g.layoutOf(g.root).name, "Holder");
  uint32_t inner = g.valuesOf(g.root)[0].objectIndex();
  EXPECT_EQ(g.layoutOf(inner).name, "Inner");
  uint32_t v = g.valuesOf(inner)[0].objectIndex();
  EXPECT_EQ(g.valuesOf(v)[0].asSingle(), 2.5f);
}

// One stream that must be refused. The mark inside bytes is the expected error offset, so where
// here() stands in the chain is part of the case.
struct BadCase {
  const char* name;
  NrbfBytes bytes;
  const char* reason;  // a fragment of the reason
};

NrbfBytes valid() {
  // The chain ends in a reference to the temporary builder. std::move lets the returned object
  // take over its vector instead of copying it, before the temporary is destroyed.
  return std::move(NrbfBytes().header(1).library(2, "L").floatClass(1, "V", {"x"}, 2).f32(1).end());
}

std::vector<BadCase> badCases() {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  NrbfBytes deep = NrbfBytes().header(1).library(2, "L").objectHolder(1, "H", 2);
  // Each record is the inline value of the previous one's single member and none is ever
  // completed, so ids 1 to 79 make 79 open levels.
  for (int i = 2; i < 80; ++i) deep.classWithId(i, 1);
  deep.here();
  // Most marks stand at the offending field or record. For a dangling reference or a cycle the
  // mark is at the start of the class record holding the link, not at the link. Sizes are tested
  // against the input too: a million nulls take one five-byte run record, so an array can claim
  // far more values than its bytes suggest.
  return {
      {"empty", NrbfBytes().here(), "truncated stream header"},
      {"no header", NrbfBytes().here().library(2, "L"), "no stream header"},
      {"version", NrbfBytes().u8(0).i32(1).i32(-1).here().i32(2).i32(0).end(), "format version"},
      {"string past the end", NrbfBytes().header(1).u8(12).i32(2).u8(100).here().u8('L'), "truncated library name"},
      {"string length of 6 bytes", NrbfBytes().header(1).u8(12).i32(2).here().u8(0x80).u8(0x80).u8(0x80).u8(0x80).u8(0x80).u8(1),
       "past 5 bytes"},
      {"member count beyond input", NrbfBytes().header(1).here().u8(5).i32(1).str("V").i32(1000000), "member count"},
      {"negative member count", NrbfBytes().header(1).u8(5).i32(1).str("V").here().i32(-1), "negative member count"},
      {"array beyond the value budget", NrbfBytes().header(1).here().objectArray(1, 1000000).u8(14).i32(1000000).end(),
       "more values than the input can hold"},
      {"primitive array beyond input", NrbfBytes().header(1).here().u8(15).i32(1).i32(10).u8(8).i32(1), "array length"},
      {"duplicate object id", NrbfBytes().header(1).library(2, "L").floatClass(1, "V", {"x"}, 2).f32(1).here().floatClass(1, "V", {"x"}, 2).f32(1).end(),
       "duplicate object id 1"},
      {"duplicate library id", NrbfBytes().header(1).library(2, "L").here().library(2, "M"), "duplicate library id"},
      {"unknown record type", NrbfBytes().header(1).here().u8(99), "unknown record type 99"},
      {"record without member types", NrbfBytes().header(1).here().u8(3), "not supported"},
      {"method call", NrbfBytes().header(1).here().u8(21), "record type 21"},
      {"unknown binary type", NrbfBytes().header(1).library(2, "L").u8(5).i32(1).str("V").i32(1).str("x").here().u8(9),
       "unknown binary type 9"},
      {"decimal member", NrbfBytes().header(1).library(2, "L").u8(5).i32(1).str("V").i32(1).str("x").u8(0).here().u8(5),
       "unsupported primitive type 5"},
      {"undefined library", NrbfBytes().header(1).u8(5).i32(1).str("V").i32(1).str("x").u8(0).u8(11).here().i32(7),
       "undefined library 7"},
      {"dangling reference", NrbfBytes().header(1).library(2, "L").here().objectHolder(1, "H", 2).ref(5).end(),
       "undefined object 5"},
      {"root not defined", NrbfBytes().u8(0).here().i32(3).i32(-1).i32(1).i32(0).library(2, "L").floatClass(1, "V", {"x"}, 2).f32(1).end(),
       "root object 3"},
      {"cycle", NrbfBytes().header(1).library(2, "L").objectHolder(1, "H", 2).ref(3).here().classWithId(3, 1).ref(1).end(),
       "cycle"},
      {"self reference", NrbfBytes().header(1).library(2, "L").here().objectHolder(1, "H", 2).ref(1).end(), "cycle"},
      {"NaN", NrbfBytes().header(1).library(2, "L").floatClass(1, "V", {"x"}, 2).here().f32(nan).end(), "non-finite"},
      {"infinity", NrbfBytes().header(1).library(2, "L").floatClass(1, "V", {"x"}, 2).here().f32(-inf).end(), "non-finite"},
      {"missing MessageEnd", NrbfBytes().header(1).library(2, "L").floatClass(1, "V", {"x"}, 2).f32(1).here(), "without MessageEnd"},
      {"bytes after MessageEnd", valid().here().u8(0), "after MessageEnd"},
      {"reference outside any object", NrbfBytes().header(1).here().ref(1), "outside any object"},
      {"null run longer than the array", NrbfBytes().header(1).objectArray(1, 2).here().u8(13).u8(3).end(), "run of 3 nulls"},
      {"null run in a class", NrbfBytes().header(1).library(2, "L").objectHolder(1, "H", 2).here().u8(13).u8(1).end(),
       "inside a class record"},
      {"ClassWithId without class", NrbfBytes().header(1).here().classWithId(1, 9).end(), "ClassWithId refers to 9"},
      {"MessageEnd inside a record", NrbfBytes().header(1).library(2, "L").objectHolder(1, "H", 2).here().end(),
       "MessageEnd inside"},
      {"nesting too deep", deep, "nested deeper"},
  };
}

TEST(NrbfGraph, RefusesBadInputWithOffsetAndReason) {
  for (auto& c : badCases()) {
    SCOPED_TRACE(c.name);
    // A stream that is wrongly accepted ends the whole test here, so later cases don't run; a
    // wrong reason or offset is only recorded.
    auto r = readGraph(c.bytes.b);
    ASSERT_FALSE(r.ok);
    EXPECT_NE(r.error.reason.find(c.reason), std::string::npos) << r.error.reason;
    // Deep nesting fails on the record that goes one level too far.
    if (std::string_view(c.name) != "nesting too deep") {
      EXPECT_EQ(r.error.offset, c.bytes.mark) << r.error.reason;
    }
  }
}

TEST(NrbfGraph, RefusesInputAboveTheCap) {
  auto b = valid();
  ReadLimits limits;
  // The cap is inclusive: one byte less than the input refuses it, and exactly its size lets it
  // through.
  limits.maxBytes = b.b.size() - 1;
  auto r = readGraph(b.b, limits);
  ASSERT_FALSE(r.ok);
  EXPECT_NE(r.error.reason.find("exceeds the cap"), std::string::npos);
  limits.maxBytes = b.b.size();
  EXPECT_TRUE(readGraph(b.b, limits).ok);
}

TEST(NrbfGraph, EveryTruncationAndByteFlipFailsCleanlyOrParses) {
  Sample s;
  std::vector<uint8_t> bytes;
  writeGraph(s.g, s.root, bytes);
  // Runs from the empty prefix to the one lacking only the final byte. Even that one must fail,
  // because a stream has to finish with its MessageEnd record.
  for (size_t n = 0; n < bytes.size(); ++n) {
    auto r = readGraph(std::span(bytes.data(), n));
    ASSERT_FALSE(r.ok) << "prefix " << n;
    EXPECT_LE(r.error.offset, n);
  }
  // The fixed seed repeats the same flips on each run, so a failure can be reproduced.
  std::mt19937 rng(7);
  for (int i = 0; i < 2000; ++i) {
    auto copy = bytes;
    // Flips one bit in a fresh copy, so damage does not add up over the rounds.
    copy[rng() % copy.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
    auto r = readGraph(copy);
    // Success is allowed, since a flip inside a stored number can leave a well-formed stream with
    // another value. Only a failure has something to check: its offset must lie within the input
    // or at its end.
    if (!r.ok) {
      EXPECT_LE(r.error.offset, copy.size());
    }
  }
}

}  // namespace
}  // namespace sl::nrbf
