// gl.h: the one header the engine includes for OpenGL. It brings the GL 1.x
// prototypes (linked directly from libGL), GLU, and the enumerations and
// PFN...PROC typedefs of later GL versions and extensions. Functions beyond
// GL 1.x are called through the entry-point table of base/gl_entry.h.
#pragma once

// No extension prototypes: those functions are fetched at run time.
#ifdef GL_GLEXT_PROTOTYPES
#undef GL_GLEXT_PROTOTYPES
#endif
#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/glext.h>
