// Descriptions of the mesh classes (see "Descriptions" in graph/catalogue.h).
#pragma once
#include "registry/class_docs_common.h"

namespace pelmar::docs {

// Slot for the classes that take meshes. inputs(1, 1, kMesh) allows exactly one, and MeshAdd's
// inputs(0, kAnyInputs, kMesh) allows any number.
inline constexpr InputSlot kMesh{kMeshIn, "mesh"};

// gridPoints counts vertices, so n per axis gives n - 1 quads along it. 2 gives one quad, and 5
// gives 4 x 4 = 16.
inline constexpr ParamDoc kDocs_Plane[] = {{"gridPoints", "vertices along x and y (2 = one quad)", "count per axis"},
                                           {"size", "extent along x and y, centred on the origin", "units"},
                                           kEnd};
// No inputs; only the two parameters shape it.
inline constexpr ClassDoc kDoc_Plane{"a flat grid of quads in the xy plane, facing +z", noInputs(), kDocs_Plane};
// segments counts grid points per edge, as Plane's gridPoints does, despite the different name.
// size gives each axis its own edge length.
inline constexpr ParamDoc kDocs_Cube[] = {{"segments", "grid points per edge along x, y and z", "count per axis"},
                                          {"size", "edge lengths, centred on the origin", "units"},
                                          kEnd};
inline constexpr ClassDoc kDoc_Cube{"a box of quads", noInputs(), kDocs_Cube};
// gridPoints covers two directions: around, and from pole to pole. Equal radii give a sphere,
// unequal ones an ellipsoid.
inline constexpr ParamDoc kDocs_Sphere[] = {{"gridPoints", "vertices around and from pole to pole", "count per axis"},
                                            {"radii", "radius along x, y and z", "units"},
                                            kEnd};
inline constexpr ClassDoc kDoc_Sphere{"an ellipsoid of quads", noInputs(), kDocs_Sphere};
// sweep and start each hold a ring value and a tube value in degrees. A sweep of 360 closes the
// ring, while 180 makes half of it.
inline constexpr ParamDoc kDocs_Torus[] = {
    {"segments", "segments around the ring and around the tube", "count per axis"},
    {"radii", "ring radius and tube radius", "units"},
    {"sweep", "part of the ring and of the tube made", "degrees"},
    {"start", "where the ring and the tube start", "degrees"},
    kEnd};
inline constexpr ClassDoc kDoc_Torus{"a ring (or part of one) of quads", noInputs(), kDocs_Torus};
// uvStart and uvEnd set the texture coordinates at the two ends of the line.
inline constexpr ParamDoc kDocs_Line[] = {{"segments", "number of line segments", "count"},
                                          {"length", "length along x", "units"},
                                          {"uvStart", "texture coordinates at the start", "texture units"},
                                          {"uvEnd", "texture coordinates at the end", "texture units"},
                                          kEnd};
// Since its parameters are read once, changing them after the line is first built has no effect.
inline constexpr ClassDoc kDoc_Line{"a line along x in segments (built once: its parameters are read once)", noInputs(),
                                    kDocs_Line};
// No inputs and no parameters.
inline constexpr ClassDoc kDoc_Point{"one point at the origin", noInputs(), kNoParams};
// The embedded data defines the mesh, so the list is kNoParams.
inline constexpr ClassDoc kDoc_ExternalMesh{"a mesh embedded in the show (from an OBJ or a mesh file)", noInputs(),
                                            kNoParams};

// The lower bound is 0, so the class also accepts no inputs at all.
inline constexpr ClassDoc kDoc_MeshAdd{"its input meshes joined", inputs(0, kAnyInputs, kMesh), kNoParams};
// rotation is in radians, unlike the degrees Torus and MeshSmoothNormals use. Rotation and scale
// act about pivot, and translation is added after both.
inline constexpr ParamDoc kDocs_MeshTransform[] = {{"translation", "added after rotation and scale", "units"},
                                                   {"rotation", "Euler angles", "radians"},
                                                   {"scale", "scale per axis about the pivot", "factor"},
                                                   {"pivot", "centre of rotation and scale", "units"},
                                                   kEnd};
// Exactly one mesh.
inline constexpr ClassDoc kDoc_MeshTransform{"a mesh moved, turned and scaled", inputs(1, 1, kMesh),
                                             kDocs_MeshTransform};
// Every step is applied again from one copy to the next. textureShift likewise adds to the texture
// coordinates once per copy.
inline constexpr ParamDoc kDocs_MeshMultiply[] = {
    {"copies", "number of copies", "count"},
    {"translationStep", "translation from one copy to the next", "units"},
    {"rotationStep", "rotation from one copy to the next", "radians"},
    {"scaleStep", "scale from one copy to the next", "factor"},
    {"textureShift", "texture coordinates added per copy", "texture units"},
    kEnd};
// Exactly one mesh.
inline constexpr ClassDoc kDoc_MeshMultiply{"copies of a mesh, each one step further", inputs(1, 1, kMesh),
                                            kDocs_MeshMultiply};
// Its first four entries match MeshMultiply's in name and order. The random ranges and the seed
// follow.
inline constexpr ParamDoc kDocs_MeshMultiplyRandom[] = {
    {"copies", "number of copies", "count"},
    {"translationStep", "translation from one copy to the next", "units"},
    {"rotationStep", "rotation from one copy to the next", "radians"},
    {"scaleStep", "scale from one copy to the next", "factor"},
    {"randomTranslation", "random translation range per copy", "units"},
    {"randomRotation", "random rotation range per copy", "radians"},
    {"randomScale", "random scale range per copy", "factor"},
    {"seed", "random sequence", "any integer"},
    kEnd};
// Exactly one mesh.
inline constexpr ClassDoc kDoc_MeshMultiplyRandom{"copies of a mesh, each one step further and randomly moved",
                                                  inputs(1, 1, kMesh), kDocs_MeshMultiplyRandom};
// creaseAngle is in degrees. Faces meeting at a sharper angle keep separate normals.
inline constexpr ParamDoc kDocs_MeshSmoothNormals[] = {
    {"creaseAngle", "faces meeting at a sharper angle keep a crease", "degrees"}, kEnd};
// Exactly one mesh.
inline constexpr ClassDoc kDoc_MeshSmoothNormals{"a mesh with normals averaged across shared corners",
                                                 inputs(1, 1, kMesh), kDocs_MeshSmoothNormals};
// Exactly one mesh and no parameters.
inline constexpr ClassDoc kDoc_MeshCalcTBNSpace{"a mesh with tangents and binormals for normal mapping",
                                                inputs(1, 1, kMesh), kNoParams};
// A mesh point at height y reads the curve at uOffset + uPerUnit x y, so uOffset 0.2 with uPerUnit
// 0.1 puts y = 3 at 0.5. Width and twist grow the same way: widthBase + widthPerUnit x y and
// twistStart + twistPerUnit x y.
inline constexpr ParamDoc kDocs_MeshWireDeform[] = {
    {"axis", "mesh direction laid along the curve", "direction"},
    {"side", "mesh direction that fixes the cross-section's x and z", "direction"},
    {"uOffset", "curve parameter at mesh y = 0", "spline parameter"},
    {"uPerUnit", "curve parameter per unit of mesh y", "spline parameter per unit"},
    {"tangentStep", "parameter step used to find the tangent", "spline parameter"},
    {"widthBase", "cross-section scale at y = 0", "factor"},
    {"widthPerUnit", "cross-section scale added per unit of y", "factor per unit"},
    {"twistStart", "twist at y = 0", "degrees"},
    {"twistPerUnit", "twist added per unit of y", "degrees per unit"},
    kEnd};
// Two or three inputs in order: the mesh, the path spline, then the optional width spline. With
// only two inputs there is no width modulation.
inline constexpr ClassDoc kDoc_MeshWireDeform{
    "a mesh bent along a spline, its width modulated by an optional second spline",
    inputs(2, 3, kMesh, {kSplineIn, "path"}, {kSplineIn, "width modulation (x, y)"}), kDocs_MeshWireDeform};

}  // namespace pelmar::docs
