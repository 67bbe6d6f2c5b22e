#include "common/fuzz_graph.h"

#include <cstdlib>
#include <cstring>
#include <vector>

// AddressSanitizer's leak checker, under GCC or clang.
#if defined(__SANITIZE_ADDRESS__)
#define FUZZ_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FUZZ_LEAK_CHECKER 1
#endif
#endif
#ifdef FUZZ_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

#include "base/memory_account.h"
#include "bitmap/simd.h"
#include "graph/demo_context.h"
#include "platform/font.h"

namespace pelmar::fuzz {

namespace {

void chooseVectorLevel() {
  static const bool chosen = [] {
    const char* level = std::getenv("FUZZ_VECTOR_LEVEL");
    if (!level) return false;
    const std::string name = level;
    setVectorLevel(name == "scalar" ? VectorLevel::Scalar : name == "sse2" ? VectorLevel::SSE2 : VectorLevel::AVX2);
    return true;
  }();
  (void)chosen;
}

}  // namespace

std::unique_ptr<Graph> loadGraph(const uint8_t* data, size_t size, bool precalc) {
  chooseVectorLevel();
  const int32_t width = DemoContext::instance().screenWidth(), height = DemoContext::instance().screenHeight();
  DemoContext::reset();
  DemoContext::instance().setScreenSize(width, height);
  GraphLoader loader;
  loader.setMemoryBudget(kFuzzMemoryBudget);
  if (!loader.openData(std::vector<uint8_t>(data, data + size)) || !loader.loadMain(precalc)) return nullptr;
  return loader.takeGraph();
}

bool cpuFamily(Family family) { return family != Family::Scene && family != Family::Render; }

void updateCpuOperators(const Graph& graph, float t) {
  DemoContext::instance().setTime(t);
  for (const auto& op : graph.owned) {
    const ClassInfo* info = classInfo(op->typeId());
    if (info && cpuFamily(info->family)) pullUpdate(op.get());
  }
}

int32_t InputFields::i32() {
  uint32_t v = 0;
  for (int k = 0; k < 4; ++k) v |= uint32_t(byte()) << (8 * k);
  return int32_t(v);
}

float InputFields::f32() {
  const uint32_t bits = uint32_t(i32());
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

std::string InputFields::text() {
  std::string s;
  while (pos_ < size_ && data_[pos_] != 0) s += char(data_[pos_++]);
  if (pos_ < size_) ++pos_;
  return s;
}

std::string InputFields::rest() {
  std::string s(reinterpret_cast<const char*>(data_) + pos_, size_ - pos_);
  pos_ = size_;
  return s;
}

}  // namespace pelmar::fuzz

// Libraries that set themselves up on first use and keep that for the whole
// process are set up here, before the first input: fontconfig, which the
// operators reach (RenderText2) and resolving one font sets up as the player
// does, and whatever the target adds (draw_gl's GL context). libFuzzer's leak
// check, run after any input that allocated more than it freed, reports
// every block nothing points to, wherever it came from; fontconfig holds its
// configuration through encoded offsets the checker cannot follow, so the
// set-up runs with the checker looking away and the check after an input
// sees only what that input left behind.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
#ifdef FUZZ_LEAK_CHECKER
  __lsan::ScopedDisabler oneTimeSetup;
#endif
  pelmar::memory::setBudget(pelmar::fuzz::kFuzzMemoryBudget);
  pelmar::resolveFontFile("Arial", 0);
  if (pelmar::fuzz::fuzzTargetSetup) pelmar::fuzz::fuzzTargetSetup();
  return 0;
}
