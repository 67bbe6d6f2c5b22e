// Small show streams (decompressed) that ask the player for a lot of work:
// the load-time and per-frame routes that a few kilobytes can make long.
// Built byte by byte, like ShowBytes' other users, so the reader's tests do
// not share the compiler's bugs. Each has its clip root (a screen-mode
// RenderTarget, or a RenderMerge drawing into one) as operator 1, on a clip
// from 0 to 1000 s, so it plays when it loads.
//
//   manyLinksShow       - n link records, each inserting at position 0
//   localTimeLatticeShow - a clip root reaching LocalTime through a lattice
//   scrollerShow        - a TextLineScroller keeping long lines forever
//   bigFftShow          - an ArrayFFT over an array of 2^k elements
//   manyClipsShow       - clips by the thousand on a root with many LocalTimes
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "graph/catalogue.h"
#include "graph/records.h"
#include "show_bytes.h"  // beside this header (benchmarks include it too)

namespace pelmar::testing::crafted {

// A screen-mode RenderTarget clearing to a dark blue, with `children` inputs.
inline ShowBytes screen(int32_t children) {
  ShowBytes b;
  b.i32(TypeIds::RenderTarget);
  b.constInt(0).constInt(64).constInt(64).constInt(0).constInt(1).constInt(3);
  b.u8(0).u32(0xFF402010u);
  b.i32(children);
  return b;
}

inline ShowBytes leaf(TypeId id) {
  ShowBytes b;
  b.i32(id).i32(0);
  return b;
}

// The link table, the timeline (operator `clipRoot` from 0 to 1000 s, `clips`
// times on one track) and an empty settings binding.
inline ShowBytes tail(const std::vector<records::LinkEntry>& links, int32_t clipRoot = 1, int32_t clips = 1) {
  ShowBytes b;
  b.i32(int32_t(links.size()));
  for (const records::LinkEntry& e : links) records::writeLinkEntry(b, e.target, e.source, e.position);
  b.i32(clips);
  for (int32_t i = 0; i < clips; ++i) records::writeClipEntry(b, records::ClipEntry{clipRoot, 0, 1000, 0, 1});
  b.i32(0).i32(0);
  return b;
}

// 1 screen, 2 Add, 3 GlobalTime; `links` records each put GlobalTime in front
// of Add's inputs (every insertion shifts all the inputs made before it).
inline std::vector<uint8_t> manyLinksShow(int32_t links) {
  ShowBytes s;
  s.i32(0).i32(3).append(screen(0)).append(leaf(TypeIds::Add)).append(leaf(TypeIds::GlobalTime));
  s.i32(links);
  for (int32_t i = 0; i < links; ++i) records::writeLinkEntry(s, 2, 3, 0);
  s.i32(1);
  records::writeClipEntry(s, records::ClipEntry{1, 0, 1000, 0, 1});
  s.i32(0).i32(0);
  return s.bytes;
}

// 1 screen with input 2 (an Add, the lattice's top); 3 LocalTime; then
// `levels` levels of two Adds each, both reading both Adds of the level
// below (the first level reads LocalTime). The clip root reaches LocalTime
// along 2^levels paths.
inline std::vector<uint8_t> localTimeLatticeShow(int32_t levels) {
  ShowBytes s;
  s.i32(0).i32(2 + 2 * levels).append(screen(1)).append(leaf(TypeIds::Add)).append(leaf(TypeIds::LocalTime));
  std::vector<records::LinkEntry> links;
  for (int32_t k = 0; k < levels; ++k) {
    s.append(leaf(TypeIds::Add)).append(leaf(TypeIds::Add));
    const int32_t a = 4 + 2 * k;
    for (int32_t node : {a, a + 1})
      for (int32_t from : k == 0 ? std::vector<int32_t>{3} : std::vector<int32_t>{a - 2, a - 1})
        links.push_back({node, from, 1 << 30});
  }
  const int32_t top = 2 + 2 * levels;
  links.push_back({2, top, 1 << 30});
  links.push_back({2, top + 1, 1 << 30});
  s.append(tail(links));
  return s.bytes;
}

// A TextLineScroller keeping every line (maxLines 2^31 - 1) of the text
// "<show time><lineBytes x 'x'>", which changes every frame; a 1-character
// TextSub of it is drawn by RenderText, which the clip's RenderMerge
// updates, so each frame adds a line.
//   1 RenderMerge - 2 screen
//                 - 3 BitmapToRender - 4 RenderText (text: link 6) - 5 Canvas 8 x 8
//   6 TextSub - 7 TextLineScroller - 8 TextAdd - 9 TextFromFloat - 10 GlobalTime
//                                              - 11 StringOperator
inline std::vector<uint8_t> scrollerShow(int32_t lineBytes) {
  ShowBytes s;
  s.i32(0).i32(2);
  s.i32(TypeIds::RenderMerge).i32(2).append(screen(0));
  s.i32(TypeIds::BitmapToRender).constInt(9729).constInt(0).constInt(9729).constInt(1).i32(1);
  s.i32(TypeIds::RenderText).u8(0).i32(0).i32(0).constInt(0).constInt(0).constInt(0).link(6).i32(1);
  s.i32(TypeIds::Canvas).i32(8).i32(8).u8(0).u32(0xFFFFFFFFu).i32(0);
  s.i32(TypeIds::TextSub).constInt(0).constInt(1).i32(1);
  s.i32(TypeIds::TextLineScroller).constInt(0).constInt(0).constInt(INT32_MAX).i32(1);
  s.i32(TypeIds::TextAdd).i32(2);
  s.i32(TypeIds::TextFromFloat).u8(0).str("%f").i32(1).append(leaf(TypeIds::GlobalTime));
  s.i32(TypeIds::StringOperator).u8(0).str(std::string(size_t(lineBytes), 'x')).i32(0);
  s.append(tail({}));
  return s.bytes;
}

// 1 screen, 2 ArrayFFT reading 3, an ArrayConstant of 2^log2Count ones.
inline std::vector<uint8_t> bigFftShow(int32_t log2Count) {
  ShowBytes s;
  s.i32(0).i32(2).append(screen(0));
  s.i32(TypeIds::ArrayFFT).i32(1);
  s.i32(TypeIds::ArrayConstant).constInt(int32_t(1) << log2Count).constFloat(1).i32(0);
  s.append(tail({}));
  return s.bytes;
}

// 1 screen with `localTimes` LocalTime inputs, on `clips` clips.
inline std::vector<uint8_t> manyClipsShow(int32_t localTimes, int32_t clips) {
  ShowBytes s;
  s.i32(0).i32(1).append(screen(localTimes));
  for (int32_t i = 0; i < localTimes; ++i) s.append(leaf(TypeIds::LocalTime));
  s.append(tail({}, 1, clips));
  return s.bytes;
}

}  // namespace pelmar::testing::crafted
