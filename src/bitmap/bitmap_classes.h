// Includes the headers that define this family's operator classes, so the
// factory can create every class that is built.
#pragma once
#include "bitmap/generators.h"
#include "bitmap/filters.h"
#include "bitmap/transforms.h"
#include "bitmap/merge.h"
#include "bitmap/external.h"
