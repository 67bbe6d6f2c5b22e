// The operator classes that can appear in a show, written once.
//
// Each entry is X(typeId, ClassName, Family, OwnRecord). The list is expanded
// into the type id constants, the factory and the class catalogue, so those
// three cannot disagree. Type ids are part of the file format: never renumber.
//
// OwnRecord is what a class reads at the cursor besides its embedded
// parameters (always before them): None; Size (two int32, width and height);
// Png (a whole PNG file); Mesh (the external mesh record); TaggedFloat (the
// tagged value of a float parameter); String (the tagged string record).
#pragma once

// Each X receives four arguments: type id, class name, family and own record. The ids run from 10
// to 114 with no gaps, one class per id, in eight families: Float, Render, Scene, Mesh, Bitmap,
// Text, Array and Spline. Six classes read an own record. FloatOperator reads TaggedFloat.
// StringOperator reads String. ExternalBitmap reads Png. ExternalMesh reads Mesh. Canvas,
// CanvasSize and ImageSize read Size. Every other class reads None. Because ids are stored in
// files, a new class takes an unused id rather than reusing or shifting an old one.
#define PELMAR_OPERATOR_CLASSES(X)            \
  X(10, Float2Adapter, Float, None)           \
  X(11, Noise, Float, None)                   \
  X(12, Multiply, Float, None)                \
  X(13, LocalTime, Float, None)               \
  X(14, FloatOperator, Float, TaggedFloat)    \
  X(15, SceneToRender, Render, None)          \
  X(16, Camera, Scene, None)                  \
  X(17, ZBuffer, Scene, None)                 \
  X(18, SceneTransform, Scene, None)          \
  X(19, SceneAdd, Scene, None)                \
  X(20, Material, Scene, None)                \
  X(21, SetTexture, Scene, None)              \
  X(22, MeshToScene, Scene, None)             \
  X(23, Plane, Mesh, None)                    \
  X(24, BitmapToRender, Render, None)         \
  X(25, ExternalBitmap, Bitmap, Png)          \
  X(26, RenderFloodFill, Render, None)        \
  X(27, Radial, Bitmap, None)                 \
  X(28, Canvas, Bitmap, Size)                 \
  X(29, PerlinNoise, Bitmap, None)            \
  X(30, RenderText, Bitmap, None)             \
  X(31, Layer2D, Render, None)                \
  X(32, RenderTarget, Render, None)           \
  X(33, SceneTransformUV, Scene, None)        \
  X(34, MeshTransform, Mesh, None)            \
  X(35, Cube, Mesh, None)                     \
  X(36, Merge, Bitmap, None)                  \
  X(37, Rect, Bitmap, None)                   \
  X(38, Transform2D, Bitmap, None)            \
  X(39, Add, Float, None)                     \
  X(40, SystemTime, Float, None)              \
  X(41, fxPS2Blur, Render, None)              \
  X(42, fxResize, Render, None)               \
  X(43, RenderText2, Bitmap, None)            \
  X(44, ChannelMixer, Render, None)           \
  X(45, RenderTransform, Render, None)        \
  X(46, SceneDustParticles, Scene, None)      \
  X(47, AdjustLevel2D, Bitmap, None)          \
  X(48, GlobalTime, Float, None)              \
  X(49, RenderMerge, Render, None)            \
  X(50, fxDisplace2D, Render, None)           \
  X(51, Fog, Scene, None)                     \
  X(52, SceneTwistedLines, Scene, None)       \
  X(53, DrawStyle, Scene, None)               \
  X(54, CanvasSize, Bitmap, Size)             \
  X(55, Displace, Bitmap, None)               \
  X(56, RenderMotionBlur, Render, None)       \
  X(57, RenderRadialBlur, Render, None)       \
  X(58, RenderHalfRadialBlur, Render, None)   \
  X(59, TextSubLine, Text, None)              \
  X(60, StringOperator, Text, String)         \
  X(61, MeshMultiply, Mesh, None)             \
  X(62, Line, Mesh, None)                     \
  X(63, Point, Mesh, None)                    \
  X(64, RenderDisplace2DHeight, Render, None) \
  X(65, RenderDepthToColor, Render, None)     \
  X(66, Clamp, Float, None)                   \
  X(67, Float3Adapter, Float, None)           \
  X(68, Pid, Float, None)                     \
  X(69, PerlinNoise1D, Float, None)           \
  X(70, Sub, Float, None)                     \
  X(71, Sum, Float, None)                     \
  X(72, ArrayFFT, Array, None)                \
  X(73, ArrayConstant, Array, None)           \
  X(74, ArrayFIFO, Array, None)               \
  X(75, TextSub, Text, None)                  \
  X(76, TextAdd, Text, None)                  \
  X(77, TextFromFloat, Text, None)            \
  X(78, PolarCoords, Bitmap, None)            \
  X(79, Gradient, Bitmap, None)               \
  X(80, HSB2RGB, Bitmap, None)                \
  X(81, Torus, Mesh, None)                    \
  X(82, MeshAdd, Mesh, None)                  \
  X(83, SceneExtract, Scene, None)            \
  X(84, fxContrast, Render, None)             \
  X(85, Blur, Bitmap, None)                   \
  X(86, RenderSSAO, Render, None)             \
  X(87, SceneSwitch, Scene, None)             \
  X(88, PointLight, Scene, None)              \
  X(89, SwitchFloat, Float, None)             \
  X(90, Threshold, Float, None)               \
  X(91, RenderDirectionalBlur, Render, None)  \
  X(92, Sphere, Mesh, None)                   \
  X(93, DetectEdges, Bitmap, None)            \
  X(94, SceneWireDeform, Scene, None)         \
  X(95, MeshMultiplyRandom, Mesh, None)       \
  X(96, SplineTransform, Spline, None)        \
  X(97, SplineSpiral, Spline, None)           \
  X(98, Div, Float, None)                     \
  X(99, DepthOfField, Render, None)           \
  X(100, ImageSize, Bitmap, Size)             \
  X(101, ExternalMesh, Mesh, Mesh)            \
  X(102, SceneNormalMapper, Scene, None)      \
  X(103, NormalMap, Bitmap, None)             \
  X(104, SceneParticleSphere, Scene, None)    \
  X(105, SceneMultiply, Scene, None)          \
  X(106, MeshCalcTBNSpace, Mesh, None)        \
  X(107, MeshSmoothNormals, Mesh, None)       \
  X(108, SceneSpotLight, Scene, None)         \
  X(109, MeshWireDeform, Mesh, None)          \
  X(110, SplineFromArray, Spline, None)       \
  X(111, ArrayFromSpline, Array, None)        \
  X(112, SplineRamp, Spline, None)            \
  X(113, TextBlend, Text, None)               \
  X(114, TextLineScroller, Text, None)

// This must equal the number of X entries in the list above. With ids 10..114 and no gaps that is
// 114 - 10 + 1 = 105, so it has to change whenever an entry is added.
#define PELMAR_OPERATOR_CLASS_COUNT 105
