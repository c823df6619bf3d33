// The page's work done natively through the same C interface (project/FaceApi.h), for the web
// figures of scripts/web-bench: the first face from a photo (open, describe, preview) and one
// step of a drag (snap, change, preview, describe), in milliseconds of wall time.
// Usage: quorvane-face-timing PHOTO STEPS
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "project/FaceApi.h"

namespace {

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: quorvane-face-timing PHOTO STEPS\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<uint8_t> photo((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const int steps = std::atoi(argv[2]);
    qv_face* face = qv_face_new(0);
    const auto start = std::chrono::steady_clock::now();
    const bool opened = qv_face_open(face, "photo.jpg", photo.data(), photo.size()) == 1 && qv_face_describe(face) == 1 &&
                        qv_face_preview(face, 0, 0, 0, 0, 0) == 1;
    const double firstFace = Since(start);
    if (!opened) {
        std::fprintf(stderr, "quorvane-face-timing: the photo does not open\n");
        return 1;
    }
    const auto drag = std::chrono::steady_clock::now();
    for (int i = 1; i <= steps; ++i) {
        const std::string change = "{\"time\":{\"x\":60,\"y\":" + std::to_string(40 + i) + "},\"continues\":true}";
        if (qv_face_snap(face, "time", 0, 1) != 1 || qv_face_change(face, change.c_str()) != 1 ||
            qv_face_preview(face, 0, 0, 0, 0, 0) != 1 || qv_face_describe(face) != 1)
            return 1;
    }
    std::printf("{\"firstFaceMs\":%.2f,\"dragStepMs\":%.3f}\n", firstFace, Since(drag) / steps);
    qv_face_free(face);
    return 0;
}
