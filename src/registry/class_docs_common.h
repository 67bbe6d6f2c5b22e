// What the class descriptions share: the names of the GL enumerations a show
// stores as plain numbers, and short ways to write input rules.
#pragma once
#include <iterator>

#include "graph/catalogue.h"

namespace pelmar::docs {

// Defines Name_values, the name-number pairs, and Name, a ValueNames that points at them with the
// count std::size takes. Adding a pair therefore needs no separate count.
#define PELMAR_VALUE_NAMES(Name, ...)                          \
  inline constexpr NamedValue Name##_values[] = {__VA_ARGS__}; \
  inline constexpr ValueNames Name{Name##_values, int(std::size(Name##_values))};
// Works like PELMAR_VALUE_NAMES but passes true as the third ValueNames field. The sets built with
// it (kFontStyles, kClearFlags) hold values that are described as combined with |.
#define PELMAR_FLAG_NAMES(Name, ...)                           \
  inline constexpr NamedValue Name##_values[] = {__VA_ARGS__}; \
  inline constexpr ValueNames Name{Name##_values, int(std::size(Name##_values)), true};

// --- GL enumerations, passed to GL unchanged --------------------------------
PELMAR_VALUE_NAMES(kGlFilters, {"nearest", 9728}, {"linear", 9729}, {"nearest_mipmap_nearest", 9984},
                   {"linear_mipmap_nearest", 9985}, {"nearest_mipmap_linear", 9986}, {"linear_mipmap_linear", 9987})
PELMAR_VALUE_NAMES(kGlWraps, {"clamp", 10496}, {"repeat", 10497}, {"clamp_to_border", 33069}, {"clamp_to_edge", 33071},
                   {"mirrored_repeat", 33648})
PELMAR_VALUE_NAMES(kGlBlendFactors, {"zero", 0}, {"one", 1}, {"src_color", 768}, {"one_minus_src_color", 769},
                   {"src_alpha", 770}, {"one_minus_src_alpha", 771}, {"dst_alpha", 772}, {"one_minus_dst_alpha", 773},
                   {"dst_color", 774}, {"one_minus_dst_color", 775}, {"src_alpha_saturate", 776},
                   {"constant_color", 32769}, {"one_minus_constant_color", 32770}, {"constant_alpha", 32771},
                   {"one_minus_constant_alpha", 32772})
PELMAR_VALUE_NAMES(kGlBlendEquations, {"add", 32774}, {"min", 32775}, {"max", 32776}, {"subtract", 32778},
                   {"reverse_subtract", 32779})
PELMAR_VALUE_NAMES(kGlCompareFuncs, {"never", 512}, {"less", 513}, {"equal", 514}, {"lequal", 515}, {"greater", 516},
                   {"notequal", 517}, {"gequal", 518}, {"always", 519})
PELMAR_VALUE_NAMES(kGlFogModes, {"exp", 2048}, {"exp2", 2049}, {"linear", 9729})

// --- Choices several classes share -----------------------------------------
PELMAR_FLAG_NAMES(kClearFlags, {"none", 0}, {"color", 1}, {"depth", 2})

// --- Input rules -------------------------------------------------------------
inline constexpr FamilyMask kFloatIn = familyBit(Family::Float);
// Each mask is one family's bit from familyBit. A slot's role is such a mask, and inputs drops any
// slot whose role is zero.
inline constexpr FamilyMask kBitmapIn = familyBit(Family::Bitmap);
inline constexpr FamilyMask kMeshIn = familyBit(Family::Mesh);
inline constexpr FamilyMask kSceneIn = familyBit(Family::Scene);
inline constexpr FamilyMask kRenderIn = familyBit(Family::Render);
inline constexpr FamilyMask kArrayIn = familyBit(Family::Array);
inline constexpr FamilyMask kSplineIn = familyBit(Family::Spline);
inline constexpr FamilyMask kTextIn = familyBit(Family::Text);

// An InputSpec left at its defaults, for classes that take no inputs.
constexpr InputSpec noInputs() { return InputSpec{}; }

// Builds an input rule: min and max bound the input count, and up to four described slots follow
// in order.
constexpr InputSpec inputs(int min, int max, InputSlot a, InputSlot b = {}, InputSlot c = {}, InputSlot d = {},
                           const char* note = nullptr) {
  InputSpec s;
  s.min = min;
  s.max = max;
  // The four slots are gathered into one array so that a single loop can skip the defaulted ones.
  const InputSlot all[4] = {a, b, c, d};
  // Only slots with a non-zero role are kept, packed from slot 0 on. So inputs(1, 1, kImage) ends
  // with slotCount 1 and skips the three default slots.
  for (const InputSlot& x : all)
    if (x.role) s.slots[s.slotCount++] = x;
  // The note stays null unless inputsNoted passes one in.
  s.note = note;
  return s;
}

// The note comes before the slots, so callers can give it without writing out empty slots. The
// result has at most two slots.
constexpr InputSpec inputsNoted(int min, int max, const char* note, InputSlot a, InputSlot b = {}) {
  return inputs(min, max, a, b, {}, {}, note);
}

// A list holding only the end entry, for classes without parameters.
inline constexpr ParamDoc kNoParams[] = {{nullptr, nullptr, nullptr, nullptr}};
// This entry, with all four pointers null, closes every kDocs_ list. ClassDoc is given no count,
// so this entry is what marks the list's end.
inline constexpr ParamDoc kEnd{nullptr, nullptr, nullptr, nullptr};

}  // namespace pelmar::docs
