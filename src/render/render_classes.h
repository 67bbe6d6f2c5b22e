// Includes the headers that define this family's operator classes, so the
// factory can create every class that is built.
#pragma once
#include "render/effects_blur.h"
#include "render/effects_color.h"
#include "render/effects_depth.h"
#include "render/effects_flood.h"
#include "render/render_layers.h"
#include "render/render_sources.h"
#include "render/render_target.h"
