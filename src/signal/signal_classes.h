// Includes the headers that define this family's operator classes, so the
// factory can create every class that is built.
#pragma once
#include "signal/array.h"
#include "signal/spline.h"
#include "signal/text.h"
