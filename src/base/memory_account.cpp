// The process-wide memory account and its refusal reports.
#include "base/memory_account.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <unordered_set>

namespace pelmar::memory {

namespace {

std::atomic<uint64_t> gBudget{0};
std::atomic<uint64_t> gUsed{0};
std::atomic<uint64_t> gPeak{0};
std::atomic<uint64_t> gRefusals{0};
std::atomic<uint64_t> gCharges{0};
std::atomic<OwnerNamer> gNamer{nullptr};
// Per-thread owner that OwnerScope sets and restores, so nested scopes hand the outer owner back
// when the inner one ends.
thread_local const void* tOwner = nullptr;

std::mutex gReportMutex;
std::unordered_set<const void*>& reported() {
  static std::unordered_set<const void*> owners;
  return owners;
}

void raisePeak(uint64_t now) {
  uint64_t peak = gPeak.load(std::memory_order_relaxed);
  // On failure compare_exchange_weak reloads peak, so the loop retries until it stores now or sees
  // a peak already at least as high: with peak 100, now 150 stores 150, but a peak of 200 stops
  // it.
  while (now > peak && !gPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {}
}

void report(uint64_t bytes, const char* what, const void* owner) {
  {
    std::lock_guard<std::mutex> lock(gReportMutex);
    // Only the first refusal per owner passes; a null owner is one key, so all unnamed refusals
    // share one report. Printing happens after the lock is released.
    if (!reported().insert(owner).second) return;
  }
  const OwnerNamer namer = gNamer.load();
  const std::string who = owner && namer ? namer(owner) : std::string("an operator");
  std::fprintf(stderr,
               "pelmar: %s asked for %s (%s) past the memory limit: %s of %s in use "
               "(--memory-limit SIZE changes it); its output stays empty\n",
               who.c_str(), formatBytes(bytes).c_str(), what, formatBytes(gUsed.load()).c_str(),
               formatBytes(gBudget.load()).c_str());
}

}  // namespace

void setBudget(uint64_t bytes) { gBudget.store(bytes); }
uint64_t budget() { return gBudget.load(); }
uint64_t used() { return gUsed.load(); }
uint64_t peak() { return gPeak.load(); }
// The peak restarts from the current use, not from zero.
void resetPeak() { gPeak.store(gUsed.load()); }

bool tryCharge(uint64_t bytes, const char* what, const void* owner) {
  // A zero request is granted without being counted in charges().
  if (bytes == 0) return true;
  gCharges.fetch_add(1, std::memory_order_relaxed);
  const uint64_t limit = gBudget.load(std::memory_order_relaxed);
  uint64_t now = gUsed.load(std::memory_order_relaxed);
  // A failed exchange reloads now, so the budget check reruns against another thread's newer
  // total. For example, with limit 100, now 90 and bytes 20, the 20 bytes exceed the 10 left and
  // are refused.
  for (;;) {
    // Compared as a subtraction so that a request near 2^64 cannot wrap.
    if (limit != 0 && (now > limit || bytes > limit - now)) {
      gRefusals.fetch_add(1, std::memory_order_relaxed);
      report(bytes, what, owner ? owner : tOwner);
      return false;
    }
    if (gUsed.compare_exchange_weak(now, now + bytes, std::memory_order_relaxed)) break;
  }
  // The peak is raised with the total this call stored, which may already be out of date.
  raisePeak(now + bytes);
  return true;
}

void credit(uint64_t bytes) {
  if (bytes) gUsed.fetch_sub(bytes, std::memory_order_relaxed);
}

const void* currentOwner() { return tOwner; }
OwnerScope::OwnerScope(const void* owner) : previous_(tOwner) { tOwner = owner; }
OwnerScope::~OwnerScope() { tOwner = previous_; }

void setOwnerNamer(OwnerNamer namer) { gNamer.store(namer); }

uint64_t refusals() { return gRefusals.load(); }
uint64_t charges() { return gCharges.load(); }

void forgetReports() {
  std::lock_guard<std::mutex> lock(gReportMutex);
  reported().clear();
}

std::string formatBytes(uint64_t bytes) {
  static const char* const kUnits[] = {"bytes", "KB", "MB", "GB", "TB"};
  double v = double(bytes);
  int u = 0;
  while (v >= 1024 && u < 4) v /= 1024, ++u;
  char text[32];
  if (u == 0)
    std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
  else
    std::snprintf(text, sizeof text, v < 10 ? "%.1f %s" : "%.0f %s", v, kUnits[u]);
  return text;
}

}  // namespace pelmar::memory
