// ArrayOperator: the base of the operators whose result is a list of floats
// (constant arrays, the music spectrum, value histories, spline samples).
// Readers take the list through floatArray(); the audio hand-over writes the
// sample source's list in place and then calls invalidate and markClean.
#pragma once
#include "base/containers.h"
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
    adaptSize();
    Operator::invalidate();
  }
  void update() override;

 protected:
  FloatArray array_;
};

}  // namespace pelmar
