// Draws the sample part pictures of the "night" clock face and writes them as 24-bit BMP
// files: a night sky with stars, a moon and hills, seven-segment digits for the time and the
// date, their separators and the weekday names in a small bitmap font. Every glyph stands on
// magenta (FF00FF), the colour that the clock file names as transparent.
//
//     qv-make-samples OUTPUT_DIR
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};
constexpr Rgb kMagenta{255, 0, 255};
constexpr Rgb kOutline{16, 14, 40};

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // top row first
    Picture(int w, int h, Rgb fill) : width(w), height(h), pixels(static_cast<size_t>(w * h), fill) {}
    Rgb& at(int x, int y) { return pixels[static_cast<size_t>(y * width + x)]; }
};

uint8_t Clamp(double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))); }

Rgb Mix(Rgb a, Rgb b, double t) {
    return Rgb{Clamp(a.r + (b.r - a.r) * t), Clamp(a.g + (b.g - a.g) * t),
               Clamp(a.b + (b.b - a.b) * t)};
}

// A 24-bit BMP with a 40-byte header, rows bottom-up.
bool WriteBmp(const std::string& path, const Picture& p) {
    const uint32_t stride = static_cast<uint32_t>((p.width * 3 + 3) / 4 * 4);
    const uint32_t imageSize = stride * static_cast<uint32_t>(p.height);
    std::vector<uint8_t> f;
    auto u16 = [&](uint32_t v) {
        f.push_back(static_cast<uint8_t>(v));
        f.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    f.push_back('B');
    f.push_back('M');
    u32(54 + imageSize);
    u32(0);
    u32(54);
    u32(40);
    u32(static_cast<uint32_t>(p.width));
    u32(static_cast<uint32_t>(p.height));
    u16(1);
    u16(24);
    u32(0);
    u32(imageSize);
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    for (int y = p.height - 1; y >= 0; --y) {
        const size_t rowStart = f.size();
        for (int x = 0; x < p.width; ++x) {
            const Rgb c = p.pixels[static_cast<size_t>(y * p.width + x)];
            f.push_back(c.b);
            f.push_back(c.g);
            f.push_back(c.r);
        }
        f.resize(rowStart + stride, 0);
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
    return static_cast<bool>(out);
}

// Small deterministic random numbers, so that every run draws the same sky.
struct Random {
    uint32_t state = 0x2545F491u;
    uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    double Unit() { return (Next() & 0xFFFFFF) / double(0x1000000); }
};

Picture Background() {
    constexpr int W = 240, H = 320;
    Picture p(W, H, Rgb{});
    const Rgb top{6, 8, 30}, middle{22, 30, 84}, horizon{96, 60, 120};
    for (int y = 0; y < H; ++y) {
        const double t = y / double(H - 1);
        const Rgb sky = t < 0.6 ? Mix(top, middle, t / 0.6) : Mix(middle, horizon, (t - 0.6) / 0.4);
        for (int x = 0; x < W; ++x) p.at(x, y) = sky;
    }
    // Stars: most a single faint pixel, a few brighter with a small cross of light.
    Random rnd;
    for (int i = 0; i < 150; ++i) {
        const int x = static_cast<int>(rnd.Unit() * W);
        const int y = static_cast<int>(rnd.Unit() * H * 0.78);
        const double bright = 0.35 + 0.65 * rnd.Unit() * rnd.Unit();
        const Rgb tint = rnd.Unit() < 0.3 ? Rgb{255, 226, 180} : Rgb{215, 230, 255};
        p.at(x, y) = Mix(p.at(x, y), tint, bright);
        if (bright > 0.75) {
            const int d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (const auto& o : d) {
                const int sx = x + o[0], sy = y + o[1];
                if (sx >= 0 && sx < W && sy >= 0 && sy < H) p.at(sx, sy) = Mix(p.at(sx, sy), tint, 0.45);
            }
        }
    }
    // Crescent moon with a soft halo.
    const double mx = 186, my = 52, mr = 21, cx = 197, cy = 45, cr = 19;
    for (int y = 0; y < 120; ++y) {
        for (int x = 120; x < W; ++x) {
            const double d = std::hypot(x + 0.5 - mx, y + 0.5 - my);
            const double dc = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            Rgb& px = p.at(x, y);
            if (d > mr) {
                const double halo = std::max(0.0, 1.0 - (d - mr) / 34.0);
                px = Mix(px, Rgb{120, 130, 190}, 0.35 * halo * halo);
            } else if (dc > cr) {
                const double edge = std::clamp(std::min(mr - d, dc - cr), 0.0, 1.0);
                const double shade = 0.85 + 0.15 * ((y - my) / mr);
                px = Mix(px, Mix(Rgb{255, 246, 206}, Rgb{236, 214, 150}, shade), edge);
            }
        }
    }
    // Two layers of hills along the bottom, with a few lit windows on the near one.
    for (int x = 0; x < W; ++x) {
        const double far = 262 + 10 * std::sin(x / 23.0) + 6 * std::sin(x / 9.0 + 1.3);
        const double nearTop = 284 + 12 * std::sin(x / 31.0 + 2.0) + 4 * std::sin(x / 7.0);
        for (int y = 0; y < H; ++y) {
            if (y >= nearTop)
                p.at(x, y) = Mix(Rgb{12, 12, 30}, Rgb{6, 6, 16}, (y - nearTop) / 40.0);
            else if (y >= far)
                p.at(x, y) = Rgb{34, 30, 66};
        }
    }
    const int windows[][2] = {{30, 300}, {34, 300}, {92, 306}, {150, 296}, {154, 296}, {210, 303}};
    for (const auto& w : windows)
        for (int dy = 0; dy < 3; ++dy)
            for (int dx = 0; dx < 2; ++dx) p.at(w[0] + dx, w[1] + dy) = Rgb{255, 206, 110};
    return p;
}

// Marks a one-pixel dark rim around every glyph pixel, so that the glyphs stay readable on any
// part of the sky.
void Outline(Picture& p, int x0, int width, const std::vector<bool>& ink) {
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (ink[static_cast<size_t>(y * width + x)]) continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    near = nx >= 0 && nx < width && ny >= 0 && ny < p.height &&
                           ink[static_cast<size_t>(ny * width + nx)];
                }
            if (near) p.at(x0 + x, y) = kOutline;
        }
    }
}

// Paints one glyph cell: ink(x, y) says which pixels belong to the glyph; the glyph's colour
// runs from `top` to `bottom`.
void PaintGlyph(Picture& p, int x0, int width, Rgb top, Rgb bottom,
                const std::function<bool(double, double)>& ink) {
    std::vector<bool> mask(static_cast<size_t>(width * p.height));
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool in = ink(x + 0.5, y + 0.5);
            mask[static_cast<size_t>(y * width + x)] = in;
            if (in) p.at(x0 + x, y) = Mix(top, bottom, y / double(p.height - 1));
        }
    Outline(p, x0, width, mask);
}

// Seven segments a..g; bit 0 is a (top), then b, c (right), d (bottom), e, f (left), g (middle).
constexpr uint8_t kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
constexpr uint8_t kUnderscore = 0x08;

// Whether (x, y) lies on one of the lit segments of a cell of w x h pixels.
bool OnSegments(uint8_t lit, double x, double y, double w, double h, double thick) {
    const double half = thick / 2;
    const double left = 2 + half + 0.5, right = w - 3 - half - 0.5;
    const double top = 2 + half, bottom = h - 3 - half, middle = (top + bottom) / 2;
    const double gap = 1.2;
    auto horizontal = [&](double yc) {
        const double a = left + gap, b = right - gap;
        const double beyond = std::max({0.0, a - x, x - b});
        return x >= a - half && x <= b + half && std::abs(y - yc) <= half - beyond;
    };
    auto vertical = [&](double xc, double a, double b) {
        a += gap;
        b -= gap;
        const double beyond = std::max({0.0, a - y, y - b});
        return y >= a - half && y <= b + half && std::abs(x - xc) <= half - beyond;
    };
    const bool seg[7] = {horizontal(top),          vertical(right, top, middle),
                         vertical(right, middle, bottom), horizontal(bottom),
                         vertical(left, middle, bottom),  vertical(left, top, middle),
                         horizontal(middle)};
    for (int i = 0; i < 7; ++i)
        if ((lit >> i) & 1 && seg[i]) return true;
    return false;
}

// A strip of the ten digits and the "_" glyph, each cell w x h.
Picture DigitStrip(int w, int h, double thick, Rgb top, Rgb bottom) {
    Picture p(11 * w, h, kMagenta);
    for (int i = 0; i < 11; ++i) {
        const uint8_t lit = i < 10 ? kSegments[i] : kUnderscore;
        PaintGlyph(p, i * w, w, top, bottom, [&](double x, double y) {
            return OnSegments(lit, x, y, w, h, thick);
        });
    }
    return p;
}

Picture Colon(int w, int h, double radius, Rgb top, Rgb bottom) {
    Picture p(w, h, kMagenta);
    PaintGlyph(p, 0, w, top, bottom, [&](double x, double y) {
        const double cx = w / 2.0;
        return std::hypot(x - cx, y - h * 0.33) <= radius || std::hypot(x - cx, y - h * 0.67) <= radius;
    });
    return p;
}

Picture Slash(int w, int h, double thick, Rgb top, Rgb bottom) {
    Picture p(w, h, kMagenta);
    PaintGlyph(p, 0, w, top, bottom, [&](double x, double y) {
        // The line from the bottom-left to the top-right corner, inside a margin of 2.
        const double x0 = 2, y0 = h - 3, x1 = w - 2, y1 = 2;
        const double dx = x1 - x0, dy = y1 - y0;
        const double t = ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy);
        if (t < 0 || t > 1) return false;
        return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy)) <= thick / 2;
    });
    return p;
}

// A 5 x 7 font of the letters the weekday names need; each row's bits stand left to right.
struct Letter {
    char c;
    uint8_t rows[7];
};
constexpr Letter kFont[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x1B, 0x11}},
};

bool LetterInk(char c, int col, int row) {
    for (const Letter& l : kFont)
        if (l.c == c) return (l.rows[row] >> (4 - col)) & 1;
    return false;
}

// Eight cells of w x h: SUN .. SAT, then an empty cell. Letters are the 5 x 7 font drawn at
// twice its size.
Picture WeekdayStrip(int w, int h) {
    const char* names[8] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT", ""};
    const Rgb weekday[2] = {{235, 240, 255}, {170, 190, 240}};
    const Rgb sunday[2] = {{255, 170, 160}, {235, 100, 100}};
    const Rgb saturday[2] = {{160, 210, 255}, {90, 150, 245}};
    Picture p(8 * w, h, kMagenta);
    constexpr int scale = 2, letterW = 5 * scale, gap = 2;
    for (int i = 0; i < 8; ++i) {
        const std::string name = names[i];
        const int textW = static_cast<int>(name.size()) * (letterW + gap) - gap;
        const int left = (w - textW) / 2, top = (h - 7 * scale) / 2;
        const Rgb* colour = i == 0 ? sunday : i == 6 ? saturday : weekday;
        PaintGlyph(p, i * w, w, colour[0], colour[1], [&](double x, double y) {
            const int px = static_cast<int>(x) - left, py = static_cast<int>(y) - top;
            if (px < 0 || py < 0 || py >= 7 * scale) return false;
            const int letter = px / (letterW + gap), col = px % (letterW + gap);
            if (letter >= static_cast<int>(name.size()) || col >= letterW) return false;
            return LetterInk(name[static_cast<size_t>(letter)], col / scale, py / scale);
        });
    }
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: qv-make-samples OUTPUT_DIR\n";
        return 2;
    }
    const std::string dir = argv[1];
    const Rgb timeTop{255, 250, 228}, timeBottom{255, 206, 120};
    const Rgb dateTop{226, 238, 255}, dateBottom{150, 186, 240};
    const struct {
        const char* file;
        Picture picture;
    } parts[] = {
        {"background.bmp", Background()},
        {"time-digits.bmp", DigitStrip(22, 40, 4.0, timeTop, timeBottom)},
        {"time-colon.bmp", Colon(12, 40, 2.6, timeTop, timeBottom)},
        {"date-digits.bmp", DigitStrip(13, 22, 2.8, dateTop, dateBottom)},
        {"date-slash.bmp", Slash(10, 22, 2.4, dateTop, dateBottom)},
        {"weekday.bmp", WeekdayStrip(38, 22)},
    };
    for (const auto& part : parts) {
        const std::string path = dir + "/" + part.file;
        if (!WriteBmp(path, part.picture)) {
            std::cerr << "qv-make-samples: cannot write " << path << "\n";
            return 1;
        }
    }
    return 0;
}
