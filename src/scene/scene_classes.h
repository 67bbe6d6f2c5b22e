// Includes the headers that define this family's operator classes, so the
// factory can create every class that is built.
#pragma once
#include "scene/camera.h"
#include "scene/lights.h"
#include "scene/line_deformers.h"
#include "scene/mesh_to_scene.h"
#include "scene/normal_mapper.h"
#include "scene/particles.h"
#include "scene/scene_state.h"
#include "scene/scene_structure.h"
