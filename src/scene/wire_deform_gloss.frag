// Wire deformer, fragment stage with the gloss map (unit 1) scaling the
// specular term.
#version 120
#define GLOSS_MAP 1
#include "wire_deform_shading.glsl"
