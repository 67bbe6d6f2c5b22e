// ArrayOperator: the base of the operators whose result is a list of floats
// (constant arrays, the music spectrum, value histories, spline samples).
// Readers take the list through floatArray(); the audio hand-over writes the
// sample source's list in place and then calls invalidate and markClean.
#pragma once
#include "base/containers.h"
#include "base/memory_account.h"
#include "graph/operator.h"

namespace pelmar {

class ArrayOperator : public Operator {
 public:
  ArrayOperator() : array_(512) {}

  virtual int32_t elementCount() { return array_.count; }
  virtual FloatArray& floatArray() { return array_; }
  // Base rule: follow input 0's element count, else 512 elements. Concrete
  // classes replace it (most with nothing).
  virtual void adaptSize();

  void invalidate() override {
    // A size past the memory budget leaves the array empty (the refusal is
    // reported where it was charged); the walk goes on.
    try {
      adaptSize();
    } catch (const MemoryRefused&) {
      array_.resize(0);
    }
    Operator::invalidate();
  }
  void update() override;
  void dropOutput() override { array_.resize(0); }
  uint64_t heldBytes() const override { return uint64_t(array_.count) * sizeof(float); }

 protected:
  FloatArray array_;
};

}  // namespace pelmar
