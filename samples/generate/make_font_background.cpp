// Draws the background of the "fonts" sample clock face: a photo-like evening over the sea, with
// a low sun, its glow and its path on the water, soft clouds and a little grain, as a 240 x 320
// 24-bit BMP. Everything else of that face is drawn from fonts by quorvane-cli strip.
//
//     qv-make-font-background OUTPUT.bmp
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <iostream>
#include <vector>

#include "platform/BmpFile.h"
#include "platform/Graphics.h"
#include "platform/Streams.h"

namespace {

constexpr int kWidth = 240;
constexpr int kHeight = 320;
constexpr double kHorizon = 206;

struct Colour {
    double r = 0, g = 0, b = 0;
};

Colour Mix(Colour a, Colour b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Smooth value noise, the same on every run.
double Hash(int x, int y) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}
double Noise(double x, double y) {
    const int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
    const double fx = x - xi, fy = y - yi;
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double top = Hash(xi, yi) + (Hash(xi + 1, yi) - Hash(xi, yi)) * sx;
    const double bottom = Hash(xi, yi + 1) + (Hash(xi + 1, yi + 1) - Hash(xi, yi + 1)) * sx;
    return top + (bottom - top) * sy;
}
double Clouds(double x, double y) {
    double v = 0, amplitude = 0.5, scale = 1.0 / 48;
    for (int octave = 0; octave < 4; ++octave, amplitude /= 2, scale *= 2) v += amplitude * Noise(x * scale, y * scale);
    return v;
}

Colour Pixel(int x, int y) {
    const double sunX = 150, sunY = 188, sunR = 17;
    const Colour zenith{28, 36, 92}, middle{170, 84, 120}, low{250, 160, 86};
    if (y < kHorizon) {
        const double t = y / kHorizon;
        Colour sky = t < 0.55 ? Mix(zenith, middle, t / 0.55) : Mix(middle, low, (t - 0.55) / 0.45);
        const double d = std::hypot(x - sunX, (y - sunY) * 1.1);
        sky = Mix(sky, Colour{255, 214, 150}, 0.8 * std::exp(-d / 38));
        // Clouds: thin, lit from below near the horizon.
        const double c = std::clamp((Clouds(x * 0.6, y * 2.2) - 0.52) * 3.5, 0.0, 1.0) * (0.35 + 0.65 * t);
        sky = Mix(sky, Mix(Colour{90, 60, 110}, Colour{255, 180, 140}, t), c * 0.7);
        if (d < sunR) sky = Mix(sky, Colour{255, 244, 214}, std::clamp(sunR - d, 0.0, 1.0));
        return sky;
    }
    // The sea: darker toward the viewer, with a broken path of sunlight under the sun.
    const double depth = (y - kHorizon) / (kHeight - kHorizon);
    Colour sea = Mix(Colour{120, 70, 96}, Colour{16, 22, 52}, std::pow(depth, 0.7));
    const double wave = Noise(x * 0.09, y * 0.8) * Noise(x * 0.05 + 7, y * 0.35);
    const double path = std::exp(-std::pow((x - sunX) / (10 + 60 * depth), 2));
    sea = Mix(sea, Colour{255, 200, 130}, path * std::clamp((wave - 0.18) * 3, 0.0, 1.0) * (1 - 0.6 * depth));
    return sea;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: qv-make-font-background OUTPUT.bmp\n";
        return 2;
    }
    try {
        qv::TBitmap picture;
        picture.SetPixelFormat(qv::TPixelFormat::pf24bit);
        picture.SetSize(kWidth, kHeight);
        for (int y = 0; y < kHeight; ++y) {
            uint8_t* row = picture.ScanLine(y);
            for (int x = 0; x < kWidth; ++x) {
                const Colour c = Pixel(x, y);
                const double grain = (Hash(x + 1000, y) - 0.5) * 6;  // film grain, a few levels
                const auto channel = [&](double v) {
                    return static_cast<uint8_t>(std::lround(std::clamp(v + grain, 0.0, 255.0)));
                };
                row[3 * x] = channel(c.b);
                row[3 * x + 1] = channel(c.g);
                row[3 * x + 2] = channel(c.r);
            }
        }
        const std::vector<uint8_t> file = qv::BmpFileBytes(picture);
        qv::TFileStream out(argv[1], qv::FileMode::Create);
        out.WriteBuffer(file.data(), static_cast<int64_t>(file.size()));
    } catch (const std::exception& e) {
        std::cerr << "qv-make-font-background: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
