// Small files that ask for the machine's memory, each played by the real
// player under an address-space and CPU-time limit of the test's own: every
// one either plays (exit 0) or is refused with a message (exit 1), never dies
// of a signal. The load-time estimate refuses what it can see (texture
// targets past the context's limit, fxResize's own size, shadow maps, joined
// texts); what only grows while the show plays (a size on a curve that keeps
// rising) is refused by the memory account frame by frame, with a message
// naming the operator, and the show goes on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_test_util.h"

namespace pelmar::testing {
namespace {

ShowBytes textureTarget(int32_t w, int32_t h, int32_t children = 0) {
  ShowBytes b;
  b.i32(TypeIds::RenderTarget).constInt(1).constInt(w).constInt(h).constInt(0).constInt(1).constInt(3);
  return b.u8(0).u32(0xFF000000u).i32(children);
}

// A texture target whose sides follow 341 × t, rising for ever (the curve's
// keys say 0 and 341; past its last key it repeats with an offset).
ShowBytes risingTarget() {
  ShowBytes b;
  b.i32(TypeIds::RenderTarget).constInt(1);
  b.u8(1).curve(0, 2, {{0, 0, 0}, {1, 341, 0}});
  b.u8(1).curve(0, 2, {{0, 0, 0}, {1, 341, 0}});
  b.constInt(0).constInt(1).constInt(3);
  return b.u8(0).u32(0xFF000000u).i32(0);
}

ShowBytes resizeOf(int32_t side) {
  ShowBytes b;
  b.i32(TypeIds::fxResize).constInt(side).constInt(side).i32(1);
  return b.append(textureTarget(64, 64));
}

ShowBytes spotLight(int32_t mapSize) {
  ShowBytes b;
  b.i32(TypeIds::SceneSpotLight);
  for (int k = 0; k < 3; ++k) b.u8(0).u32(0xFFFFFFFFu);
  b.u8(0).f32(1).f32(1).f32(1).u8(0).f32(1).f32(0).f32(0);
  b.constFloat(45).constFloat(0).constInt(1).constInt(1).constInt(mapSize).constFloat(1).constFloat(1);
  return b.i32(0);
}

// Operators 1..count copies of `op` at the top level, then these sections.
ShowBytes showOf(const std::vector<ShowBytes>& ops, const ShowBytes& tail) {
  ShowBytes s;
  s.i32(0).i32(int32_t(ops.size()));
  for (const ShowBytes& op : ops) s.append(op);
  return s.append(tail);
}

ShowBytes noTail() {
  ShowBytes b;
  return b.i32(0).i32(0).i32(0);
}

// Operator 1: a text of 1 MB; operator 2: a TextAdd joined to it `joins`
// times through the link table.
ShowBytes joinedText(int32_t joins) {
  ShowBytes text;
  text.i32(TypeIds::StringOperator).u8(0).str(std::string(1 << 20, 'x')).i32(0);
  ShowBytes join;
  join.i32(TypeIds::TextAdd).i32(0);
  ShowBytes s;
  s.i32(0).i32(2).append(text).append(join);
  s.i32(joins);
  for (int32_t i = 0; i < joins; ++i) s.i32(2).i32(1).i32(0);
  return s.i32(0).i32(0);
}

struct Route {
  const char* name;
  ShowBytes show;
  const char* args;
  int code;
  std::vector<const char*> said;
};

TEST(MemoryRoutes, EachFilePlaysOrIsRefusedWithAMessageAndNoneDiesOfASignal) {
  ScratchDir dir;
  ASSERT_FALSE(dir.path().empty());
  std::vector<ShowBytes> eightTargets(8, textureTarget(100000, 100000));
  std::vector<ShowBytes> eightSpots(8, spotLight(8192));
  std::vector<ShowBytes> threeResizes(3, resizeOf(16384));
  std::vector<ShowBytes> all = {textureTarget(100000, 100000), resizeOf(16384), spotLight(8192), risingTarget()};
  const Route routes[] = {
      {"a texture target of 100000 x 100000 counts at the context's limit",
       showOf({textureTarget(100000, 100000)}, timelineTail({{{1, 0, 10}}})),
       "",
       1,
       {"needs 2.0 GB", "RenderTarget of 16384 \u00d7 16384"}},
      {"eight of them", showOf(eightTargets, noTail()), "", 1, {"needs 16 GB", "8 RenderTarget"}},
      {"fxResize counts its own size",
       showOf(threeResizes, noTail()),
       "",
       1,
       {"3 fxResize texture of 16384 \u00d7 16384"}},
      {"spot lights count their depth maps",
       showOf(eightSpots, noTail()),
       "",
       1,
       {"8 SceneSpotLight shadow map of 8192 \u00d7 8192"}},
      {"a text joined to itself through the link table",
       joinedText(4000),
       "",
       1,
       {"needs 3.9 GB", "TextAdd of 4194304000 characters"}},
      {"sizes rising on a curve are refused while the show plays",
       showOf({risingTarget(), risingTarget(), risingTarget()},
              timelineTail({{{1, 0, 100}}, {{2, 0, 100}}, {{3, 0, 100}}})),
       "--memory-limit 256M --shot 12",
       0,
       {"operator 3 (RenderTarget) asked for 128 MB", "past the memory limit"}},
      {"all of them at once", showOf(all, timelineTail({{{4, 0, 100}}})), "", 1, {"the limit is"}},
  };
  for (const Route& r : routes) {
    SCOPED_TRACE(r.name);
    dir.write("data.bin", compress(r.show.bytes));
    const std::string args = std::string("--headless --size 64x36 --music none.mp3 --out frames ") +
                             (std::string(r.args).find("--shot") == std::string::npos ? "--shot 0 " : "") + r.args;
    // 4 GB of address space (so the default budget is under 2 GB) and two
    // minutes of CPU time: a run past either dies of a signal and fails here.
    const ProcessResult p = runPelmar(args, dir.path().string(), "ulimit -v 4000000 && ulimit -t 120");
    EXPECT_EQ(p.code, r.code) << p.output;
    for (const char* part : r.said) EXPECT_NE(p.output.find(part), std::string::npos) << part << "\n" << p.output;
  }
}

}  // namespace
}  // namespace pelmar::testing
