// The fixed-size records of the show data, each read and written in this one
// place: the player's loader and operators, pelmar-show's decoder and encoder
// and the fuzz targets all go through these.
//
//   record sizes
//   curve keys
//   curve header
//   link entries
//   clips
#pragma once
#include <cstddef>
#include <cstdint>

#include "graph/reader.h"

namespace pelmar::records {

// ---- record sizes (bytes) ---------------------------------------------------
inline constexpr size_t kCurveKeyBytes = 22;  // time, value, tension, continuity, bias, flag, interpolation
inline constexpr size_t kLinkBytes = 12;      // target, source, position
inline constexpr size_t kClipBytes = 20;      // operator number, start, end, offset, scale
inline constexpr size_t kSettingBytes = 4;    // operator number

// ---- curve keys ---------------------------------------------------------------
// K has the fields time, value, tension, continuity, bias, flag and
// interpolation (the player's CurveKey, pelmar-show's Key).
template <class K>
void readCurveKey(Reader& r, K& k) {
  k.time = r.f32();
  k.value = r.f32();
  k.tension = r.f32();
  k.continuity = r.f32();
  k.bias = r.f32();
  k.flag = r.u8();
  k.interpolation = r.u8();
}

// W has f32(float) and u8(uint8_t) appends.
template <class W, class K>
void writeCurveKey(W& w, const K& k) {
  w.f32(k.time);
  w.f32(k.value);
  w.f32(k.tension);
  w.f32(k.continuity);
  w.f32(k.bias);
  w.u8(k.flag);
  w.u8(k.interpolation);
}

// ---- curve header and keys --------------------------------------------------
// An animation record: before kind, after kind, key count, then the keys.
// Keys is a vector of key records. False (error recorded) when the count is
// negative or does not fit the data.
template <class Keys>
bool readCurve(Reader& r, int32_t& before, int32_t& after, Keys& keys) {
  before = r.i32();
  after = r.i32();
  const size_t at = r.cursor();
  const int32_t n = r.i32();
  if (!r.checkCount(n, kCurveKeyBytes, "animation key", at)) return false;
  keys.resize(size_t(n));
  for (auto& k : keys) readCurveKey(r, k);
  return !r.failed();
}

template <class W, class Keys>
void writeCurve(W& w, int32_t before, int32_t after, const Keys& keys) {
  w.i32(before);
  w.i32(after);
  w.i32(int32_t(keys.size()));
  for (const auto& k : keys) writeCurveKey(w, k);
}

// ---- link entries and clips ---------------------------------------------------
struct LinkEntry {
  int32_t target, source, position;
};
inline LinkEntry readLinkEntry(Reader& r) {
  LinkEntry e;
  e.target = r.i32();
  e.source = r.i32();
  e.position = r.i32();
  return e;
}
template <class W>
void writeLinkEntry(W& w, int32_t target, int32_t source, int32_t position) {
  w.i32(target);
  w.i32(source);
  w.i32(position);
}

struct ClipEntry {
  int32_t number;
  float start, end, offset, scale;
};
inline ClipEntry readClipEntry(Reader& r) {
  ClipEntry c;
  c.number = r.i32();
  c.start = r.f32();
  c.end = r.f32();
  c.offset = r.f32();
  c.scale = r.f32();
  return c;
}
template <class W>
void writeClipEntry(W& w, const ClipEntry& c) {
  w.i32(c.number);
  w.f32(c.start);
  w.f32(c.end);
  w.f32(c.offset);
  w.f32(c.scale);
}

}  // namespace pelmar::records
