// What the end-to-end tests share: running the programs, reading PNG frames,
// and comparing a rendered frame with its reference picture.
//
// With PELMAR_WRITE_REFERENCES=1 in the environment the tests write the frames
// they render as the new reference pictures instead of comparing them
// (scripts/regen-references runs them so); the rest of each test still runs.
#pragma once
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace pelmar::testing {

inline const std::string kSourceDir = PELMAR_SOURCE_DIR;
inline const std::string kBinaryDir = PELMAR_BINARY_DIR;

struct Png {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

inline bool readPng(const std::string& path, Png& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGBA;
  out.width = int(image.width);
  out.height = int(image.height);
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  return true;
}

// Runs a shell command, collecting what it prints; its exit code, or -1.
inline int run(const std::string& command, std::string& output) {
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return -1;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) output.append(buffer, n);
  const int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// How far a frame may be from its reference: a pixel differs when a channel
// is off by more than `channel`; at most `share` of the pixels may differ
// (software and hardware rasterisers disagree by one here and there).
struct Tolerance {
  int channel;
  double share;
};

// Whether the tests write their frames as the references (see above).
inline bool writingReferences() {
  const char* v = std::getenv("PELMAR_WRITE_REFERENCES");
  return v && std::string(v) == "1";
}

// Makes the frame at `got` the reference picture `reference`, byte for byte,
// and removes a frame kept from an earlier mismatch.
inline void writeReference(const std::filesystem::path& reference, const std::filesystem::path& got,
                           const std::string& log) {
  Png frame;
  ASSERT_TRUE(readPng(got.string(), frame)) << "no frame written\n" << log;
  std::error_code error;
  std::filesystem::create_directories(reference.parent_path(), error);
  ASSERT_TRUE(std::filesystem::copy_file(got, reference, std::filesystem::copy_options::overwrite_existing, error))
      << "cannot write " << reference << ": " << error.message();
  std::filesystem::path kept = reference;
  kept.replace_extension(".got.png");
  std::filesystem::remove(kept, error);
  std::printf("wrote %s (%dx%d)\n", reference.string().c_str(), frame.width, frame.height);
}

// Compares the frame at `got` with `reference`; on a mismatch the frame is
// kept beside the reference as <name>.got.png so the two can be compared.
// When writingReferences(), it writes the frame as `reference` instead.
inline void expectMatchesReference(const std::filesystem::path& reference, const std::filesystem::path& got,
                                   Tolerance tolerance, const std::string& log) {
  if (writingReferences()) {
    writeReference(reference, got, log);
    return;
  }
  Png want, have;
  ASSERT_TRUE(readPng(reference.string(), want)) << "no reference " << reference;
  ASSERT_TRUE(readPng(got.string(), have)) << "no frame written\n" << log;
  ASSERT_EQ(have.width, want.width);
  ASSERT_EQ(have.height, want.height);

  size_t differing = 0;
  int largest = 0;
  for (size_t i = 0; i < have.rgba.size(); i += 4) {
    int worst = 0;
    for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(have.rgba[i + c] - want.rgba[i + c]));
    largest = std::max(largest, worst);
    differing += worst > tolerance.channel;
  }
  const double share = double(differing) / double(have.rgba.size() / 4);
  if (share > tolerance.share) {
    std::filesystem::path kept = reference;
    kept.replace_extension(".got.png");
    std::filesystem::copy_file(got, kept, std::filesystem::copy_options::overwrite_existing);
    ADD_FAILURE() << differing << " pixels (" << share * 100 << " %) differ by more than " << tolerance.channel
                  << " (largest " << largest << "); frame kept as " << kept;
  }
}

}  // namespace pelmar::testing
