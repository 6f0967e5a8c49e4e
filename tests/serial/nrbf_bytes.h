/*
 * Appends raw bytes to one vector through chained calls, each returning the same object, so a
 * whole stream reads as one expression. Nothing is checked: ids, counts and lengths go out as
 * given, so malformed streams can be spelled as easily as good ones. here() writes nothing and
 * keeps the current size, which a test can compare with a reported error offset; a later call
 * replaces the earlier mark.
 */
#pragma once

// Spells MS-NRBF records byte by byte, for expected outputs and bad inputs.

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace sl::test {

struct NrbfBytes {
  std::vector<uint8_t> b;
  size_t mark = 0;  // offset remembered by here()

  NrbfBytes& here() {
    mark = b.size();
    return *this;
  }

  NrbfBytes& u8(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  NrbfBytes& i32(int32_t v) {
    uint8_t raw[4];
    std::memcpy(raw, &v, 4);
    b.insert(b.end(), raw, raw + 4);
    return *this;
  }
  NrbfBytes& f32(float v) {
    int32_t i;
    std::memcpy(&i, &v, 4);
    return i32(i);
  }
  NrbfBytes& str(std::string_view s) {
    uint32_t n = static_cast<uint32_t>(s.size());
    // The length goes out seven bits at a time, low bits first, with 0x80 set while more follow:
    // 300 becomes 0xAC 0x02. An empty string still writes one 0 byte.
    do {
      uint8_t c = n & 0x7F;
      n >>= 7;
      u8(n ? (c | 0x80) : c);
    } while (n);
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  NrbfBytes& header(int32_t root) { return u8(0).i32(root).i32(-1).i32(1).i32(0); }
  NrbfBytes& library(int32_t id, std::string_view name) { return u8(12).i32(id).str(name); }
  NrbfBytes& ref(int32_t id) { return u8(9).i32(id); }
  NrbfBytes& null() { return u8(10); }
  NrbfBytes& end() { return u8(11); }
  // ClassWithMembersAndTypes whose members are all Single, values to follow.
  NrbfBytes& floatClass(int32_t id, std::string_view name, std::initializer_list<std::string_view> members,
                        int32_t library) {
    u8(5).i32(id).str(name).i32(static_cast<int32_t>(members.size()));
    for (auto m : members) str(m);
    // The type bytes for all members come before the primitive codes, so the two loops can't be
    // merged.
    for (size_t i = 0; i < members.size(); ++i) u8(0);
    for (size_t i = 0; i < members.size(); ++i) u8(11);
    return i32(library);
  }
  // ClassWithMembersAndTypes with one member of type Object, value to follow.
  NrbfBytes& objectHolder(int32_t id, std::string_view name, int32_t library) {
    return u8(5).i32(id).str(name).i32(1).str("o").u8(2).i32(library);
  }
  NrbfBytes& classWithId(int32_t id, int32_t metadata) { return u8(1).i32(id).i32(metadata); }
  NrbfBytes& objectArray(int32_t id, int32_t length) { return u8(16).i32(id).i32(length); }
};

}  // namespace sl::test
