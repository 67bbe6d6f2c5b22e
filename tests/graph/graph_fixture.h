// Shared pieces of the graph tests: a fresh demo context per test and a
// minimal operator that counts its updates.
#pragma once
#include <gtest/gtest.h>

#include "graph/demo_context.h"
#include "graph/operator.h"

namespace pelmar::testing {

class GraphTest : public ::testing::Test {
 protected:
  void SetUp() override { DemoContext::reset(); }
  void TearDown() override { DemoContext::reset(); }
};

struct Probe : Operator {
  int updates = 0;
  TypeId typeId() const override { return 999; }
  void update() override {
    if (!isDirty()) return;
    ++updates;
    markClean();
  }
};

}  // namespace pelmar::testing
