// Wire deformer, fragment stage without a gloss map.
#version 120
#include "wire_deform_shading.glsl"
