// ShowBytes: assembles decompressed show data by hand for tests, independent
// of the compiler in src/show, so tests of the reader do not share its bugs.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace pelmar::testing {

struct ShowBytes {
  std::vector<uint8_t> bytes;

  ShowBytes& i32(int32_t v) {
    uint32_t u = uint32_t(v);
    for (int k = 0; k < 4; ++k) bytes.push_back(uint8_t(u >> (8 * k)));
    return *this;
  }
  ShowBytes& u32(uint32_t v) { return i32(int32_t(v)); }
  ShowBytes& f32(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return u32(u);
  }
  ShowBytes& u8(uint8_t v) {
    bytes.push_back(v);
    return *this;
  }
  ShowBytes& str(const std::string& s) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    bytes.push_back(0);
    return *this;
  }
  // Tagged parameter values.
  ShowBytes& constInt(int32_t v) { return u8(0).i32(v); }
  ShowBytes& constFloat(float v) { return u8(0).f32(v); }
  ShowBytes& link(int32_t number) { return u8(2).i32(number); }
  // One animation record; keys are (time, value, interpolation).
  struct Key {
    float time, value;
    uint8_t interpolation;
    float tension = 0, continuity = 0, bias = 0;
  };
  ShowBytes& curve(int32_t before, int32_t after, const std::vector<Key>& keys) {
    i32(before).i32(after).i32(int32_t(keys.size()));
    for (const Key& k : keys)
      f32(k.time).f32(k.value).f32(k.tension).f32(k.continuity).f32(k.bias).u8(0).u8(k.interpolation);
    return *this;
  }
  ShowBytes& append(const ShowBytes& other) {
    bytes.insert(bytes.end(), other.bytes.begin(), other.bytes.end());
    return *this;
  }
};

}  // namespace pelmar::testing
