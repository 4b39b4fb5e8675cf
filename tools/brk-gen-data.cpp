// Makes the game's generated data at build time.
//   brk-gen-data gui <GUI folder>      paints the texture of every image set in <folder>/imagesets
//                                      whose image file is missing: the widget skin, the icons and
//                                      the signs
//   brk-gen-data sounds <folder>       writes the interface sounds, the ambient loops, the thunder,
//                                      the tornado, the fire, the citizens' work, the bow's and the
//                                      planting's sounds and the soundtracks as short Ogg Vorbis files
//                                      below <folder>
#include <sndfile.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// --- images ---------------------------------------------------------------------------------

struct Rgba {
    uint8_t r, g, b, a;
};

struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;

    Canvas(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, Rgba{0, 0, 0, 0}) {}
    void set(int x, int y, Rgba c) {
        if (x >= 0 && y >= 0 && x < width && y < height)
            pixels[static_cast<size_t>(y) * width + x] = c;
    }
};

void putBig32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

void putChunk(std::string& out, const char* type, const std::string& data) {
    putBig32(out, static_cast<uint32_t>(data.size()));
    std::string body(type, 4);
    body += data;
    out += body;
    putBig32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

bool writePng(const fs::path& path, const Canvas& canvas) {
    std::string raw;
    raw.reserve(static_cast<size_t>(canvas.height) * (canvas.width * 4 + 1));
    for (int y = 0; y < canvas.height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < canvas.width; ++x) {
            const Rgba& p = canvas.pixels[static_cast<size_t>(y) * canvas.width + x];
            raw.push_back(static_cast<char>(p.r));
            raw.push_back(static_cast<char>(p.g));
            raw.push_back(static_cast<char>(p.b));
            raw.push_back(static_cast<char>(p.a));
        }
    }
    uLongf packedSize = compressBound(raw.size());
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(&packed[0]), &packedSize,
                  reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 9) != Z_OK)
        return false;
    packed.resize(packedSize);

    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    putBig32(header, static_cast<uint32_t>(canvas.width));
    putBig32(header, static_cast<uint32_t>(canvas.height));
    header += std::string("\x08\x06\x00\x00\x00", 5); // 8 bits, RGBA, deflate, no filter, no interlace
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", packed);
    putChunk(png, "IEND", "");
    std::ofstream file(path, std::ios::binary);
    file.write(png.data(), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(file);
}

struct ImageRect {
    std::string name;
    int x = 0, y = 0, w = 0, h = 0;
};

std::string attribute(const std::string& element, const std::string& name) {
    const std::regex pattern("\\b" + name + "=\"([^\"]*)\"");
    std::smatch match;
    return std::regex_search(element, match, pattern) ? match[1].str() : std::string();
}

int powerOfTwoAtLeast(int value) {
    int size = 1;
    while (size < value)
        size *= 2;
    return size;
}

Rgba colourOf(const std::string& name) {
    const size_t hash = std::hash<std::string>{}(name);
    return Rgba{static_cast<uint8_t>(64 + (hash & 0x7F)), static_cast<uint8_t>(64 + ((hash >> 8) & 0x7F)),
                static_cast<uint8_t>(64 + ((hash >> 16) & 0x7F)), 255};
}

// The tool icons and the mouse-button pictures: a pictogram on a plain ground, drawn in a
// 32 x 32 design space scaled to the image.
struct Pictogram {
    Canvas& canvas;
    const ImageRect& image;
    void dot(float x, float y, Rgba c) const {
        const int px = image.x + static_cast<int>(x * static_cast<float>(image.w) / 32.0f);
        const int py = image.y + static_cast<int>(y * static_cast<float>(image.h) / 32.0f);
        if (px < image.x + image.w && py < image.y + image.h)
            canvas.set(px, py, c);
    }
    void rect(float x0, float y0, float x1, float y1, Rgba c) const {
        for (float y = y0; y < y1; y += 0.5f)
            for (float x = x0; x < x1; x += 0.5f)
                dot(x, y, c);
    }
    // A triangle with a flat base from (x0, base) to (x1, base) and its tip at (tipX, tipY).
    void roof(float x0, float x1, float base, float tipX, float tipY, Rgba c) const {
        for (float y = tipY; y < base; y += 0.5f) {
            const float t = (y - tipY) / (base - tipY);
            rect(tipX + (x0 - tipX) * t, y, tipX + (x1 - tipX) * t, y + 0.5f, c);
        }
    }
    void disc(float cx, float cy, float r, Rgba c) const {
        for (float y = cy - r; y < cy + r; y += 0.5f)
            for (float x = cx - r; x < cx + r; x += 0.5f)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                    dot(x, y, c);
    }
    void band(float x0, float y0, float x1, float y1, float width, Rgba c) const {
        for (float t = 0.0f; t <= 1.0f; t += 0.01f)
            disc(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, width / 2.0f, c);
    }
    void cross(Rgba c) const {
        band(6, 6, 26, 26, 4, c);
        band(26, 6, 6, 26, 4, c);
    }
};

// A good on a light ground with a dark rim; false for a good without a picture of its own.
bool paintGoods(const Pictogram& p, const std::string& good) {
    const Rgba paper{226, 214, 182, 255}, rim{120, 100, 70, 255}, bark{110, 70, 35, 255}, sap{205, 165, 105, 255},
        grey{140, 140, 140, 255}, light{200, 200, 200, 255}, dark{45, 45, 50, 255}, rust{170, 80, 40, 255},
        green{60, 140, 50, 255}, straw{215, 185, 80, 255}, red{190, 30, 40, 255}, crust{170, 110, 50, 255},
        pink{210, 110, 110, 255}, white{245, 245, 240, 255}, blue{60, 110, 200, 255}, fur{125, 90, 60, 255},
        cloth{70, 100, 170, 255}, orange{230, 120, 30, 255};
    p.rect(0, 0, 32, 32, rim);
    p.rect(1.5f, 1.5f, 30.5f, 30.5f, paper);
    if (good == "logs") {
        for (const float y : {22.0f, 15.0f, 8.0f}) {
            const float x = y == 15.0f ? 8.0f : 5.0f;
            p.rect(x, y - 3, x + 19, y + 3, bark);
            p.disc(x + 19, y, 3, sap);
        }
    } else if (good == "firewood") {
        for (const float x : {6.0f, 13.0f, 20.0f})
            p.roof(x, x + 7, 27, x + 3.5f, 9, bark);
        p.band(8, 20, 24, 20, 2, sap);
    } else if (good == "coal") {
        for (const auto& [x, y, r] : {std::tuple{11.0f, 20.0f, 6.0f}, std::tuple{21.0f, 21.0f, 5.0f},
                                      std::tuple{16.0f, 12.0f, 5.0f}})
            p.disc(x, y, r, dark);
    } else if (good == "planks") {
        for (const float y : {8.0f, 15.0f, 22.0f})
            p.rect(4, y, 28, y + 5, sap);
        p.rect(4, 13, 28, 14, bark);
        p.rect(4, 20, 28, 21, bark);
    } else if (good == "stone" || good == "iron_ore") {
        for (const auto& [x, y, r] : {std::tuple{10.0f, 21.0f, 6.0f}, std::tuple{21.0f, 20.0f, 6.5f},
                                      std::tuple{15.0f, 11.0f, 5.5f}})
            p.disc(x, y, r, grey);
        if (good == "iron_ore")
            for (const auto& [x, y] : {std::pair{9.0f, 20.0f}, std::pair{22.0f, 18.0f}, std::pair{15.0f, 10.0f}})
                p.disc(x, y, 2, rust);
    } else if (good == "iron") {
        p.roof(5, 27, 24, 16, 12, light);
        p.rect(5, 24, 27, 27, grey);
        p.rect(10, 12, 22, 15, grey);
    } else if (good == "clay") {
        p.roof(4, 28, 26, 16, 10, rust);
        p.disc(16, 17, 6, rust);
    } else if (good == "hay" || good == "wheat") {
        for (const float x : {10.0f, 16.0f, 22.0f})
            p.band(16, 28, x, 6, 2, straw);
        if (good == "wheat")
            for (const float x : {10.0f, 16.0f, 22.0f})
                p.disc(x, 8, 3, crust);
        else
            p.rect(10, 18, 22, 20, bark);
    } else if (good == "herbs") {
        p.band(16, 28, 16, 8, 1.5f, green);
        for (const auto& [x, y] : {std::pair{11.0f, 12.0f}, std::pair{21.0f, 14.0f}, std::pair{11.0f, 20.0f},
                                   std::pair{21.0f, 22.0f}})
            p.disc(x, y, 3.5f, green);
    } else if (good == "berries") {
        p.disc(16, 8, 3, green);
        for (const auto& [x, y] : {std::pair{11.0f, 15.0f}, std::pair{20.0f, 14.0f}, std::pair{15.0f, 22.0f},
                                   std::pair{23.0f, 22.0f}, std::pair{9.0f, 23.0f}})
            p.disc(x, y, 3.5f, red);
    } else if (good == "apples") {
        p.disc(16, 18, 9, red);
        p.band(16, 9, 17, 4, 1.5f, bark);
        p.disc(21, 6, 2.5f, green);
    } else if (good == "vegetables") {
        for (float t = 0.0f; t <= 1.0f; t += 0.05f)
            p.disc(16, 11 + 17 * t, 5 * (1 - t) + 0.8f, orange);
        for (const float x : {12.0f, 16.0f, 20.0f})
            p.band(16, 10, x, 3, 2, green);
    } else if (good == "bread") {
        p.disc(11, 18, 7, crust);
        p.disc(21, 18, 7, crust);
        p.rect(11, 11, 21, 25, crust);
        for (const float x : {11.0f, 16.0f, 21.0f})
            p.band(x - 2, 15, x + 2, 20, 1, sap);
    } else if (good == "meat") {
        p.band(6, 26, 14, 18, 3, white);
        p.disc(19, 13, 8, pink);
        p.disc(19, 13, 3, red);
    } else if (good == "fish") {
        p.disc(11, 16, 6, grey);
        p.disc(17, 16, 5, grey);
        p.band(21, 16, 28, 10, 3, grey);
        p.band(21, 16, 28, 22, 3, grey);
        p.disc(9, 14, 1.2f, dark);
    } else if (good == "milk") {
        p.rect(10, 10, 22, 28, white);
        p.rect(12, 5, 20, 10, white);
        p.rect(10, 14, 22, 16, blue);
    } else if (good == "furs") {
        p.disc(16, 17, 8, fur);
        for (const auto& [x, y] : {std::pair{7.0f, 8.0f}, std::pair{25.0f, 8.0f}, std::pair{7.0f, 26.0f},
                                   std::pair{25.0f, 26.0f}})
            p.disc(x, y, 3, fur);
    } else if (good == "tools" || good == "default_tool") {
        const Rgba head = good == "tools" ? grey : light;
        p.band(8, 27, 22, 9, 3, bark);
        p.band(15, 5, 28, 14, 5, head);
    } else if (good == "clothes" || good == "default_dress" || good == "fur_coat") {
        const Rgba c = good == "clothes" ? cloth : good == "fur_coat" ? fur : light;
        p.rect(10, 8, 22, 28, c);
        p.band(10, 9, 4, 18, 4, c);
        p.band(22, 9, 28, 18, 4, c);
        p.rect(14, 7, 18, 10, paper);
        if (good == "fur_coat")
            p.rect(10, 8, 22, 11, white);
    } else if (good == "medicine") {
        p.rect(11, 11, 21, 28, green);
        p.rect(14, 6, 18, 11, green);
        p.rect(15, 15, 17, 25, white);
        p.rect(12, 19, 20, 21, white);
    } else if (good == "water") {
        p.disc(16, 20, 7, blue);
        p.roof(9.5f, 22.5f, 19, 16, 5, blue);
    } else {
        return false;
    }
    return true;
}

// The weather of the city panel and the signs over buildings ("iconB_") and citizens
// ("iconW_"): the good or thing a sign is about, struck through in red where it is missing.
bool paintSign(const Pictogram& p, const std::string& n) {
    const Rgba red{200, 30, 30, 255}, yellow{240, 200, 40, 255}, orange{235, 120, 20, 255}, grey{150, 150, 150, 255},
        cloud{200, 205, 215, 255}, blue{60, 110, 200, 255}, white{245, 245, 245, 255}, wall{214, 190, 140, 255},
        roof{170, 60, 40, 255}, dark{50, 50, 50, 255}, green{60, 150, 60, 255}, paper{226, 214, 182, 255};
    const auto person = [&p](Rgba c) {
        p.disc(16, 9, 4.5f, c);
        p.roof(7, 25, 28, 16, 14, c);
    };
    const auto house = [&p, wall, roof] {
        p.rect(8, 16, 24, 27, wall);
        p.roof(5, 27, 16, 16, 6, roof);
    };
    const auto strike = [&p, red] { p.band(5, 27, 27, 5, 3, red); };
    if (n == "iconSun") {
        for (float a = 0.0f; a < 6.2832f; a += 0.7854f)
            p.band(16 + 7 * std::cos(a), 16 + 7 * std::sin(a), 16 + 13 * std::cos(a), 16 + 13 * std::sin(a), 2,
                   yellow);
        p.disc(16, 16, 7, yellow);
        return true;
    }
    if (n == "iconRain" || n == "iconSnow1") {
        p.disc(11, 12, 6, cloud);
        p.disc(19, 10, 7, cloud);
        p.rect(7, 12, 26, 18, cloud);
        for (const float x : {9.0f, 16.0f, 23.0f}) {
            if (n == "iconRain")
                p.band(x + 2, 21, x, 28, 1.5f, blue);
            else
                p.disc(x, 25, 2, white);
        }
        return true;
    }
    static const std::map<std::string, std::string> goodsSigns = {
        {"iconB_Nofirewood", "firewood"}, {"iconB_Nofood", "bread"}, {"iconB_Nowater", "water"},
        {"iconB_Noingredients", "logs"},  {"iconW_Hunger", "bread"}, {"iconW_Cold", "fur_coat"}};
    if (const auto sign = goodsSigns.find(n); sign != goodsSigns.end()) {
        paintGoods(p, sign->second);
        strike();
        return true;
    }
    if (n.rfind("iconB_", 0) != 0 && n.rfind("iconW_", 0) != 0)
        return false;
    p.rect(0, 0, 32, 32, dark);
    p.rect(1.5f, 1.5f, 30.5f, 30.5f, paper);
    if (n == "iconB_Fire") {
        p.roof(7, 25, 28, 16, 3, orange);
        p.roof(11, 21, 28, 16, 12, yellow);
    } else if (n == "iconB_Pause") {
        p.rect(9, 7, 14, 25, dark);
        p.rect(18, 7, 23, 25, dark);
    } else if (n == "iconB_Noworkers" || n == "iconW_NoWork") {
        person(dark);
        if (n == "iconW_NoWork")
            p.band(20, 28, 28, 18, 2.5f, grey);
        strike();
    } else if (n == "iconW_Homeless") {
        house();
        strike();
    } else if (n == "iconB_Destroyed") {
        // A burnt ruin.
        p.rect(8, 16, 24, 27, dark);
        p.roof(5, 27, 16, 16, 6, grey);
    } else if (n == "iconB_Full" || n == "iconB_Empty" || n == "iconB_NoBarn") {
        p.rect(6, 10, 26, 27, dark);
        p.rect(8, 12, 24, 25, paper);
        if (n == "iconB_Full")
            for (const float y : {13.0f, 17.0f, 21.0f})
                p.rect(9, y, 23, y + 3, orange);
        if (n == "iconB_NoBarn")
            strike();
    } else if (n == "iconB_Limit") {
        p.rect(6, 20, 26, 27, orange);
        p.rect(4, 14, 28, 16, red);
    } else if (n == "iconB_NoPassage") {
        p.rect(4, 13, 28, 19, grey);
        strike();
    } else if (n == "iconB_Disease" || n == "iconW_Disease") {
        p.disc(16, 16, 10, green);
        p.rect(14, 9, 18, 23, white);
        p.rect(9, 14, 23, 18, white);
    } else {
        return false;
    }
    return true;
}

// The arrows of the scroll, drop-down and spin buttons: a light triangle with a dark rim on a
// clear ground, pointing the way its name says.
bool paintArrow(const Pictogram& p, const std::string& n) {
    static const std::map<std::string, int> turns = {
        {"ArrowUp", 0}, {"ArrowRight", 1}, {"ArrowDown", 2}, {"ArrowLeft", 3}};
    const auto turn = turns.find(n);
    if (turn == turns.end())
        return false;
    // The triangle pointing up, turned a quarter at a time.
    const auto at = [&turn](float x, float y) {
        for (int i = 0; i < turn->second; ++i)
            std::tie(x, y) = std::pair{32.0f - y, x};
        return std::pair{x, y};
    };
    const auto triangle = [&](float inset, Rgba c) {
        for (float y = 7 + inset * 1.6f; y < 24 - inset; y += 0.5f) {
            const float half = (y - 7) * 12.0f / 17.0f - inset;
            for (float x = 16 - half; x < 16 + half; x += 0.5f) {
                const auto [tx, ty] = at(x, y);
                p.dot(tx, ty, c);
            }
        }
    };
    triangle(0, Rgba{40, 36, 30, 255});
    triangle(2.5f, Rgba{235, 225, 200, 255});
    return true;
}

// The lock and limit marks, the animals, the minimap's marks and the city and map buttons.
bool paintMark(const Pictogram& p, const std::string& n) {
    const Rgba rim{120, 100, 70, 255}, paper{226, 214, 182, 255}, dark{45, 45, 50, 255},
        grey{150, 150, 150, 255}, gold{215, 170, 50, 255}, red{200, 30, 30, 255}, white{245, 245, 240, 255},
        brown{130, 85, 45, 255}, green{60, 150, 60, 255}, orange{235, 120, 20, 255},
        yellow{240, 200, 40, 255}, wall{214, 190, 140, 255}, roof{170, 60, 40, 255}, blue{60, 110, 200, 255};
    // A four-legged beast facing left: body, legs and head.
    const auto beast = [&p](Rgba c, float headY) {
        p.disc(13, 16, 6, c);
        p.disc(19, 16, 6, c);
        p.rect(13, 10, 19, 22, c);
        for (const float x : {10.0f, 14.0f, 19.0f, 23.0f})
            p.rect(x, 20, x + 2, 28, c);
        p.disc(7, headY, 4, c);
    };
    if (n == "iconLock") {
        for (float a = 3.1416f; a <= 6.2832f; a += 0.05f)
            p.disc(16 + 7 * std::cos(a), 14 + 7 * std::sin(a), 1.8f, grey);
        p.rect(7, 14, 9, 16, grey);
        p.rect(23, 14, 25, 16, grey);
        p.rect(6, 15, 26, 29, gold);
        p.disc(16, 20, 2.5f, dark);
        p.rect(15, 20, 17, 26, dark);
        return true;
    }
    if (n == "iconLimit2") {
        // Rising stacks under a red line they may not pass.
        for (const auto& [x, top] :
             {std::pair{5.0f, 22.0f}, std::pair{13.0f, 17.0f}, std::pair{21.0f, 12.0f}})
            p.rect(x, top, x + 6, 28, gold);
        p.rect(3, 8, 29, 10, red);
        return true;
    }
    if (n == "iconMM_tornado") {
        for (float y = 4; y < 28; y += 1.0f)
            p.rect(16 - (28 - y) * 0.45f + (y - 16) * 0.1f, y, 16 + (28 - y) * 0.45f + (y - 16) * 0.1f,
                   y + 0.6f, grey);
        return true;
    }
    if (n == "iconMM_fire") {
        p.roof(5, 27, 29, 16, 2, orange);
        p.roof(10, 22, 29, 16, 13, yellow);
        return true;
    }
    if (n == "iconMM_sick") {
        p.disc(16, 16, 14, green);
        p.rect(13, 6, 19, 26, white);
        p.rect(6, 13, 26, 19, white);
        return true;
    }
    const bool animal = n.rfind("ani_", 0) == 0;
    if (!animal && n != "iconCity" && n != "iconMinimap")
        return false;
    p.rect(0, 0, 32, 32, rim);
    p.rect(1.5f, 1.5f, 30.5f, 30.5f, paper);
    if (n == "ani_cow") {
        beast(white, 14);
        p.disc(15, 14, 2.5f, dark);
        p.disc(21, 18, 2, dark);
        p.rect(3, 9, 5, 11, dark);
    } else if (n == "ani_sheep") {
        for (const auto& [x, y] : {std::pair{12.0f, 13.0f}, std::pair{18.0f, 12.0f}, std::pair{23.0f, 15.0f},
                                   std::pair{12.0f, 19.0f}, std::pair{19.0f, 19.0f}})
            p.disc(x, y, 4.5f, white);
        for (const float x : {11.0f, 15.0f, 19.0f, 23.0f})
            p.rect(x, 21, x + 2, 28, dark);
        p.disc(7, 14, 3.5f, dark);
    } else if (n == "ani_deer") {
        beast(brown, 10);
        p.band(7, 7, 4, 2, 1.2f, dark);
        p.band(8, 7, 12, 2, 1.2f, dark);
        p.band(10, 4, 13, 5, 1, dark);
    } else if (n == "ani_wolf") {
        beast(grey, 13);
        p.roof(4, 9, 10, 6, 5, grey);
        p.band(25, 14, 30, 22, 2.5f, grey);
        p.disc(5, 12, 1, red);
    } else if (n == "iconCity") {
        for (const auto& [x, w] : {std::pair{4.0f, 9.0f}, std::pair{18.0f, 10.0f}}) {
            p.rect(x, 17, x + w, 28, wall);
            p.roof(x - 1.5f, x + w + 1.5f, 17, x + w / 2, 10, roof);
        }
        p.rect(13, 8, 18, 28, grey);
        p.roof(12, 19, 8, 15.5f, 3, roof);
    } else {
        // A map folded in three with a mark on it.
        p.roof(4, 12, 27, 4, 7, green);
        p.rect(4, 7, 12, 27, green);
        p.rect(12, 5, 20, 25, Rgba{90, 170, 90, 255});
        p.rect(20, 7, 28, 27, green);
        p.band(6, 20, 26, 12, 1.5f, blue);
        p.disc(17, 14, 2.5f, red);
    }
    return true;
}

// The professions window tints its row pictures and shows them at 17 pixels: they are drawn
// light (each colour three quarters of the way to white) and bold (grown by one pixel into
// the empty ground around them), so that the tint shows them bright and whole.
void lightenAndThicken(Canvas& canvas, const ImageRect& image) {
    const auto at = [&canvas](int x, int y) { return canvas.pixels[static_cast<size_t>(y) * canvas.width + x]; };
    std::vector<Rgba> cell;
    for (int y = image.y; y < image.y + image.h; ++y)
        for (int x = image.x; x < image.x + image.w; ++x)
            cell.push_back(at(x, y));
    const auto before = [&](int x, int y) {
        return cell[static_cast<size_t>(y - image.y) * image.w + (x - image.x)];
    };
    const int steps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (int y = image.y; y < image.y + image.h; ++y)
        for (int x = image.x; x < image.x + image.w; ++x) {
            Rgba c = before(x, y);
            for (const auto& step : steps) {
                const int nx = x + step[0], ny = y + step[1];
                if (c.a == 0 && nx >= image.x && ny >= image.y && nx < image.x + image.w && ny < image.y + image.h)
                    c = before(nx, ny);
            }
            if (c.a == 0)
                continue;
            for (uint8_t* channel : {&c.r, &c.g, &c.b})
                *channel = static_cast<uint8_t>(255 - (255 - *channel) / 4);
            canvas.set(x, y, c);
        }
}

bool paintPictogram(Canvas& canvas, const ImageRect& image) {
    // The building kinds' icons, the limits window's categories and the loading tips show the
    // picture of what they stand for.
    static const std::map<std::string, std::string> shownAs = {
        {"icon_house", "bm_house"},      {"icon_house_big", "bm_big_house"},
        {"icon_storage", "bm_barn"},     {"icon_granary", "bm_granary"},
        {"icon_field", "bm_field"},      {"icon_pasture", "bm_pasture"},
        {"icon_well", "bm_well"},        {"icon_woodcutter", "bm_woodcutter"},
        {"icon_quarry", "bm_quarry"},    {"icon_gatherer", "bm_gatherer"}, {"icon_herbalist", "bm_herbalist"}, {"icon_hospital", "bm_hospital"},
        {"icon_fisher", "bm_fisher"},    {"icon_hunter", "bm_hunter"},
        {"icon_smithy", "bm_smithy"},    {"icon_woodshed", "bm_woodshed"},
        {"icon_harbor", "bm_harbor"},    {"icon_work", "bm_traveler"},
        {"icon_food", "res_bread"},      {"icon_materials", "res_planks"},
        {"icon_equipment", "res_tools"}, {"tip_barn", "bm_barn"},
        {"tip_food", "res_apples"},      {"tip_winter", "iconSnow1"},
        {"tip_tools", "res_tools"},      {"tip_roads", "bm_stone_road"}};
    if (const auto shown = shownAs.find(image.name); shown != shownAs.end()) {
        ImageRect as = image;
        as.name = shown->second;
        return paintPictogram(canvas, as);
    }
    const std::string& n = image.name;
    if (paintMark(Pictogram{canvas, image}, n))
        return true;
    const bool tool = n.rfind("bm_", 0) == 0;
    const bool mouse = n.rfind("ButtonHelp_", 0) == 0;
    const bool shaping = n.rfind("iconterra_", 0) == 0 && n != "iconterra_gen";
    const bool marker = n == "iconAim" || n == "ComboboxListBigBackdrop" || n == "iconBuild" ||
                        n == "iconTerraforming" || n == "iconSettings" || n == "iconScrollRight";
    // The professions window's row pictures ("icon<profession>") and its title picture.
    static const std::set<std::string> professionIcons = {
        "iconbuilder", "iconcarrier",  "iconfarmer",      "iconwoodcutter", "iconminer",  "iconpasture",
        "iconsmith",   "icongatherer", "iconwoodchopper", "iconfisher",     "iconhunter", "iconProf6",
        "iconherbalist", "iconhospital"};
    const bool profession = professionIcons.count(n) != 0;
    // The first-person ability buttons of the bow and of tree planting.
    const bool ability = n == "iconBow" || n == "iconPlantTree";
    // The game log's supply alarms, drawn light: the panel tints them.
    const bool alarm = n == "iconHunger2" || n == "iconsawmill" || n == "iconTool" || n == "iconBarn01";
    // The goods ("res_<resource>"): the settlement's stock and the buildings' piles.
    const bool goods = n.rfind("res_", 0) == 0;
    if (paintSign(Pictogram{canvas, image}, n) || paintArrow(Pictogram{canvas, image}, n))
        return true;
    if (!tool && !mouse && !shaping && !marker && !profession && !ability && !alarm && !goods && n != "HelpFrame" &&
        n != "Bubble")
        return false;
    const Pictogram p{canvas, image};
    const Rgba wall{214, 190, 140, 255}, roofRed{170, 60, 40, 255}, wood{120, 80, 40, 255}, green{60, 150, 60, 255},
        grey{150, 150, 150, 255}, dark{50, 50, 50, 255}, blue{60, 110, 200, 255}, yellow{220, 200, 70, 255},
        red{210, 40, 40, 255}, white{240, 240, 240, 255}, ground{36, 44, 36, 230};
    if (n == "HelpFrame" || n == "Bubble") {
        p.rect(0, 0, 32, 32, n == "Bubble" ? Rgba{245, 240, 220, 235} : Rgba{20, 24, 28, 200});
        p.rect(0, 0, 32, 1, grey);
        p.rect(0, 31, 32, 32, grey);
        return true;
    }
    if (n == "ComboboxListBigBackdrop") {
        // The dimming curtain of the tutorial's light: drawn at half opacity.
        p.rect(0, 0, 32, 32, Rgba{8, 10, 14, 255});
        return true;
    }
    if (n == "iconAim") {
        // A cross-hair on a transparent ground.
        for (float a = 0.0f; a < 6.2832f; a += 0.05f)
            p.disc(16 + 9 * std::cos(a), 16 + 9 * std::sin(a), 1.0f, white);
        p.rect(15, 2, 17, 11, white);
        p.rect(15, 21, 17, 30, white);
        p.rect(2, 15, 11, 17, white);
        p.rect(21, 15, 30, 17, white);
        p.disc(16, 16, 1.5f, red);
        return true;
    }
    if (n == "iconScrollRight") {
        // An arrow pointing right.
        p.rect(4, 14, 24, 18, white);
        p.band(16, 6, 27, 16, 4, white);
        p.band(16, 26, 27, 16, 4, white);
        return true;
    }
    if (n == "iconBow") {
        // A drawn bow with its arrow, pointing up-right.
        for (float a = -1.2f; a <= 1.2f; a += 0.04f)
            p.disc(13 + 9 * std::cos(a + 0.7854f) * 0.6f, 19 - 9 * std::sin(a + 0.7854f) * 0.6f, 1.2f, wood);
        p.band(5, 14, 18, 27, 1, white);
        p.band(8, 24, 26, 6, 1.5f, grey);
        p.roof(22, 28, 8, 28, 3, red);
        return true;
    }
    if (n == "iconPlantTree") {
        // A young tree in a mound of soil.
        p.roof(4, 28, 29, 16, 23, Rgba{140, 110, 60, 255});
        p.rect(15, 14, 17, 25, wood);
        p.disc(16, 11, 6, green);
        p.disc(11, 15, 4, green);
        p.disc(21, 15, 4, green);
        return true;
    }
    if (alarm) {
        if (n == "iconHunger2") {
            // A fork and a spoon.
            p.band(10, 4, 10, 28, 2.5f, white);
            p.rect(6, 4, 14, 11, white);
            p.disc(22, 9, 4.5f, white);
            p.band(22, 12, 22, 28, 2.5f, white);
        } else if (n == "iconsawmill") {
            // Three split logs.
            p.disc(10, 21, 5.5f, white);
            p.disc(22, 21, 5.5f, white);
            p.disc(16, 11, 5.5f, white);
        } else if (n == "iconTool") {
            // A hammer.
            p.band(8, 26, 20, 10, 3, white);
            p.band(13, 5, 27, 15, 6, white);
        } else {
            // A barn: walls under a pitched roof.
            p.rect(8, 16, 24, 28, white);
            p.band(5, 17, 16, 6, 2.5f, white);
            p.band(16, 6, 27, 17, 2.5f, white);
        }
        return true;
    }
    if (n == "iconSettings") {
        p.disc(16, 16, 11, grey);
        for (float a = 0.0f; a < 6.2832f; a += 0.7854f)
            p.disc(16 + 12 * std::cos(a), 16 + 12 * std::sin(a), 3.0f, grey);
        p.disc(16, 16, 5, dark);
        return true;
    }
    if (goods && paintGoods(p, n.substr(4)))
        return true;
    if (n == "iconBuild" || n == "iconbuilder") {
        // A hammer.
        p.band(8, 26, 20, 10, 3, wood);
        p.band(13, 5, 27, 15, 6, grey);
        if (profession)
            lightenAndThicken(canvas, image);
        return true;
    }
    if (profession) {
        // The tool or the goods of the trade.
        const Rgba light{235, 225, 200, 255}, berry{200, 30, 60, 255};
        if (n == "iconcarrier") {
            // A sack on a carrying frame.
            p.rect(9, 4, 11, 29, wood);
            p.rect(9, 24, 26, 26, wood);
            p.disc(18, 15, 7, light);
            p.rect(16, 6, 20, 9, wood);
        } else if (n == "iconfarmer") {
            // Three ears of wheat.
            for (float x : {9.0f, 16.0f, 23.0f}) {
                p.rect(x - 0.5f, 14, x + 0.5f, 29, green);
                for (float y = 4; y < 14; y += 3)
                    p.disc(x, y, 2.0f, yellow);
            }
        } else if (n == "iconwoodcutter") {
            // An axe.
            p.band(7, 28, 22, 6, 3, wood);
            p.roof(16, 29, 12, 29, 3, grey);
        } else if (n == "iconminer") {
            // A pickaxe.
            p.band(8, 28, 20, 10, 3, wood);
            for (float t = 0.0f; t <= 1.0f; t += 0.05f)
                p.disc(7 + 22 * t, 10 - 7 * std::sin(3.1416f * t), 1.8f, grey);
        } else if (n == "iconpasture") {
            // A crook.
            p.rect(18, 10, 20, 30, wood);
            for (float a = 0.0f; a <= 3.1416f; a += 0.05f)
                p.disc(14 + 5 * std::cos(a), 10 - 5 * std::sin(a), 1.2f, wood);
        } else if (n == "iconsmith") {
            // An anvil.
            p.rect(5, 10, 27, 15, grey);
            p.roof(2, 5, 15, 5, 10, grey);
            p.rect(12, 15, 20, 22, grey);
            p.rect(8, 22, 24, 27, grey);
        } else if (n == "icongatherer") {
            // A basket of berries.
            for (float x : {9.0f, 14.0f, 19.0f, 24.0f})
                p.disc(x, 14, 3.0f, berry);
            p.rect(5, 15, 28, 27, wood);
            p.rect(5, 18, 28, 19, light);
            p.rect(5, 22, 28, 23, light);
        } else if (n == "iconherbalist") {
            // A bundle of herbs tied at its stalks.
            for (float x : {-6.0f, 0.0f, 6.0f}) {
                p.band(16, 28, 16 + x, 9, 2, green);
                p.disc(16 + x, 8, 3.5f, green);
            }
            p.rect(12, 21, 20, 23, wood);
        } else if (n == "iconhospital") {
            // A healer's cross.
            p.rect(13, 5, 19, 27, red);
            p.rect(5, 13, 27, 19, red);
        } else if (n == "iconfisher") {
            // A fish on a rod's line.
            p.band(4, 29, 22, 4, 2, wood);
            p.rect(21.5f, 4, 22.5f, 14, light);
            p.disc(19, 20, 5.0f, light);
            p.roof(23, 29, 24, 26, 17, light);
        } else if (n == "iconhunter") {
            // A spear across a deer's antlers.
            for (float side : {-1.0f, 1.0f}) {
                p.band(16, 26, 16 + side * 9, 10, 2, light);
                p.band(16 + side * 5, 18, 16 + side * 12, 15, 1.5f, light);
            }
            p.band(4, 28, 28, 4, 2, wood);
            p.roof(24, 30, 8, 29.5f, 2, grey);
        } else if (n == "iconwoodchopper") {
            // A log on the block, split by an axe.
            p.rect(8, 22, 24, 29, wood);
            p.disc(12, 16, 4.0f, light);
            p.disc(20, 16, 4.0f, light);
            p.band(26, 4, 17, 17, 2.5f, wood);
            p.roof(13, 21, 17, 17, 12, grey);
        } else {
            // The citizens at work: three figures.
            for (float x : {6.0f, 16.0f, 26.0f}) {
                p.disc(x, 7, 3.5f, light);
                p.roof(x - 4.5f, x + 4.5f, 28, x, 12, light);
            }
        }
        lightenAndThicken(canvas, image);
        return true;
    }
    if (shaping || n == "iconTerraforming") {
        const Rgba soil{140, 110, 60, 255};
        if (n == "iconterra_up_point")
            p.roof(3, 29, 28, 16, 6, soil);
        else if (n == "iconterra_up_area")
            p.roof(3, 29, 28, 16, 14, soil);
        else if (n == "iconterra_flattenslope" || n == "iconterra_ramp")
            p.roof(3, 29, 28, 29, 8, soil);
        else
            p.rect(3, 18, 29, 28, soil);
        if (n == "iconterra_ramp")
            p.rect(3, 24, 29, 28, wood);
        if (n == "iconTerraforming")
            p.band(8, 14, 24, 6, 3, grey);
        return true;
    }
    if (n == "ButtonHelp_n") {
        // A key cap; the key's name is written over it.
        p.rect(3, 3, 29, 29, grey);
        p.rect(6, 5, 26, 25, white);
        return true;
    }
    if (mouse) {
        // A mouse seen from above; the named part is lit.
        p.rect(8, 4, 24, 28, white);
        p.rect(15.5f, 4, 16.5f, 14, dark);
        p.rect(8, 13, 24, 14, dark);
        if (n == "ButtonHelp_left")
            p.rect(8, 4, 15.5f, 13, red);
        else if (n == "ButtonHelp_right")
            p.rect(16.5f, 4, 24, 13, red);
        else if (n == "ButtonHelp_wheel" || n == "ButtonHelp_updown")
            p.rect(14, 5, 18, 12, red);
        else if (n == "ButtonHelp_arrows")
            p.band(4, 30, 28, 18, 2, red);
        if (n == "ButtonHelp_updown") {
            p.roof(12, 20, 3, 16, 0, red);
            p.roof(12, 20, 29, 16, 32, red);
        }
        return true;
    }
    p.rect(0, 0, 32, 32, ground);
    if (n == "bm_house" || n == "bm_big_house") {
        const float w = n == "bm_house" ? 8.0f : 11.0f;
        p.rect(16 - w, 16, 16 + w, 28, wall);
        p.roof(16 - w - 3, 16 + w + 3, 16, 16, 4, roofRed);
        p.rect(14, 21, 18, 28, wood);
    } else if (n == "bm_barn" || n == "bm_granary") {
        p.rect(4, 14, 28, 28, wood);
        p.roof(2, 30, 14, 16, 6, roofRed);
        p.rect(12, 18, 20, 28, dark);
        // The food store: sheaves of wheat in its door.
        if (n == "bm_granary")
            for (const float x : {13.5f, 16.0f, 18.5f})
                p.band(16, 28, x, 20, 1.5f, yellow);
    } else if (n == "bm_traveler") {
        // A traveller's tent with its pole.
        p.roof(3, 29, 28, 16, 7, wall);
        p.roof(12, 20, 28, 16, 16, dark);
        p.rect(15.5f, 4, 16.5f, 8, wood);
    } else if (n == "bm_woodcutter") {
        p.roof(6, 26, 22, 16, 3, green);
        p.rect(14, 22, 18, 29, wood);
    } else if (n == "bm_gatherer") {
        // A small hut with a basket of berries at its side.
        p.rect(5, 15, 19, 28, wall);
        p.roof(3, 21, 15, 12, 6, yellow);
        p.rect(10, 21, 14, 28, wood);
        p.rect(20, 22, 29, 29, wood);
        for (const auto& [x, y] :
             {std::pair{22.5f, 21.0f}, std::pair{27.0f, 21.0f}, std::pair{24.75f, 18.0f}})
            p.disc(x, y, 2.2f, red);
    } else if (n == "bm_herbalist") {
        // A small hut with a bed of green herbs at its side.
        p.rect(5, 15, 19, 28, wall);
        p.roof(3, 21, 15, 12, 6, yellow);
        p.rect(10, 21, 14, 28, wood);
        p.rect(20, 25, 30, 29, wood);
        for (const float x : {22.0f, 25.0f, 28.0f})
            p.roof(x - 2.0f, x + 2.0f, 25, x, 19, green);
    } else if (n == "bm_hospital") {
        // A stone house with a healer's cross over its door.
        p.rect(4, 15, 28, 28, grey);
        p.roof(2, 30, 15, 16, 6, yellow);
        p.rect(14, 21, 18, 28, wood);
        p.rect(15, 9, 17, 15, red);
        p.rect(13, 11, 19, 13, red);
    } else if (n == "bm_fisher") {
        // A hut on the shore with a fish drying on a rack beside it.
        p.rect(0, 24, 32, 32, blue);
        p.rect(4, 13, 17, 24, wall);
        p.roof(2, 19, 13, 10, 5, yellow);
        p.rect(8, 18, 12, 24, wood);
        p.rect(20, 12, 22, 24, wood);
        p.rect(28, 12, 30, 24, wood);
        p.rect(20, 12, 30, 13, wood);
        p.disc(25, 17, 2.5f, grey);
        p.roof(23, 27, 24, 25, 20, grey);
    } else if (n == "bm_hunter") {
        // A lodge at the wood's edge with a hide stretched on a frame beside it.
        p.roof(18, 31, 20, 24.5f, 6, green);
        p.rect(4, 15, 17, 28, wall);
        p.roof(2, 19, 15, 10, 7, yellow);
        p.rect(8, 20, 12, 28, wood);
        p.rect(20, 14, 22, 29, wood);
        p.rect(28, 14, 30, 29, wood);
        p.rect(20, 14, 30, 15, wood);
        p.rect(22, 16, 28, 25, Rgba{150, 100, 60, 255});
    } else if (n == "bm_quarry") {
        p.disc(10, 22, 6, grey);
        p.disc(21, 20, 8, grey);
        p.disc(16, 12, 5, Rgba{120, 120, 120, 255});
    } else if (n == "bm_smithy") {
        p.rect(6, 12, 26, 17, dark);
        p.rect(12, 17, 20, 23, dark);
        p.rect(8, 23, 24, 27, dark);
        p.disc(24, 8, 3, Rgba{240, 140, 40, 255});
    } else if (n == "bm_woodshed") {
        // An open shed with split wood stacked under its roof.
        p.roof(3, 29, 14, 16, 6, yellow);
        p.rect(5, 14, 7, 29, wood);
        p.rect(25, 14, 27, 29, wood);
        for (float y : {18.0f, 22.5f, 27.0f})
            for (float x : {10.0f, 14.0f, 18.0f, 22.0f})
                p.disc(x, y, 2.0f, Rgba{200, 160, 100, 255});
    } else if (n == "bm_well") {
        p.disc(16, 18, 10, grey);
        p.disc(16, 18, 6, blue);
        p.rect(5, 5, 27, 7, wood);
    } else if (n == "bm_harbor") {
        p.rect(2, 22, 30, 30, blue);
        p.roof(6, 26, 20, 16, 4, white);
        p.rect(6, 20, 26, 23, wood);
    } else if (n == "bm_field") {
        for (float x = 4; x < 28; x += 6)
            p.rect(x, 4, x + 3, 28, yellow);
    } else if (n == "bm_pasture") {
        for (float y : {10.0f, 20.0f})
            p.rect(3, y, 29, y + 2, wood);
        for (float x : {5.0f, 15.0f, 25.0f})
            p.rect(x, 6, x + 2, 28, wood);
    } else if (n == "bm_road" || n == "bm_road_remove") {
        p.band(4, 28, 28, 4, 7, Rgba{150, 110, 70, 255});
    } else if (n == "bm_stone_road") {
        p.band(4, 28, 28, 4, 7, grey);
        for (float t = 6; t < 28; t += 5)
            p.disc(t, 32 - t, 1.5f, dark);
    } else if (n == "bm_pavement" || n == "bm_pavement_remove") {
        for (float y = 4; y < 28; y += 8)
            for (float x = 4; x < 28; x += 8)
                p.rect(x, y, x + 7, y + 7, grey);
    } else if (n == "bm_terrain_level" || n == "bm_terrain_slope" || n == "bm_terrain_ramp" ||
               n == "bm_terrain_hill" || n == "bm_terrain_up" || n == "bm_terrain_brush") {
        const Rgba soil{140, 110, 60, 255};
        if (n == "bm_terrain_hill" || n == "bm_terrain_up")
            p.roof(3, 29, 28, 16, n == "bm_terrain_up" ? 14 : 6, soil);
        else if (n == "bm_terrain_slope" || n == "bm_terrain_ramp")
            p.roof(3, 29, 28, 29, 8, soil);
        else if (n == "bm_terrain_brush")
            p.disc(16, 18, 9, soil);
        else
            p.rect(3, 18, 29, 28, soil);
        if (n == "bm_terrain_ramp")
            p.rect(3, 24, 29, 28, wood);
    } else if (n == "bm_collect" || n == "bm_collect_cancel") {
        p.rect(14, 4, 18, 28, wood);
        p.roof(8, 18, 12, 10, 4, grey);
    } else if (n == "bm_priority") {
        p.rect(14, 4, 18, 20, yellow);
        p.rect(14, 24, 18, 28, yellow);
    } else if (n == "bm_remove") {
        p.rect(8, 16, 24, 28, wall);
        p.roof(5, 27, 16, 16, 4, roofRed);
    } else if (n == "bm_menu") {
        p.rect(5, 5, 27, 11, grey);
        p.rect(14, 11, 18, 29, wood);
    } else if (n == "bm_animal_move") {
        p.disc(12, 16, 7, white);
        p.band(18, 16, 28, 16, 3, yellow);
        p.disc(27, 16, 3, yellow);
    }
    if (n == "bm_remove" || n.find("_remove") != std::string::npos || n == "bm_collect_cancel")
        p.cross(red);
    return true;
}

// --- the widget skin: dark stained wood under the white text of the looks ---------------------

Rgba scaled(Rgba c, float f) {
    const auto channel = [f](uint8_t v) { return static_cast<uint8_t>(std::clamp(v * f, 0.0f, 255.0f)); };
    return Rgba{channel(c.r), channel(c.g), channel(c.b), c.a};
}

Rgba blend(Rgba a, Rgba b, float t) {
    const auto channel = [t](uint8_t x, uint8_t y) { return static_cast<uint8_t>(x + (y - x) * t + 0.5f); };
    return Rgba{channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), channel(a.a, b.a)};
}

// A panel seen from the front: a dark rim, a bevel lit from the top left (from the bottom right
// when sunk), corners cut off by `cut` pixels and a ground shaded from `top` to `bottom`, with
// the grain of planks as deep as `grain`.
struct Panel {
    Rgba top, bottom, light, dark;
    int bevel = 1;
    int cut = 1;
    // Tabs stand on their pane: only their upper corners are cut.
    bool cutBelow = true;
    bool sunk = false;
    // How deep the grain of the planks runs; 0 for none.
    float grain = 0.07f;
    Rgba rim{30, 21, 13, 255};
};

void paintPanel(Canvas& canvas, const ImageRect& image, const Panel& panel) {
    const int w = image.w, h = image.h;
    for (int dy = 0; dy < h; ++dy)
        for (int dx = 0; dx < w; ++dx) {
            const int nearX = std::min(dx, w - 1 - dx), nearY = std::min(dy, h - 1 - dy);
            const int depth = std::min(nearX, nearY);
            const int corner = nearX + nearY;
            const int cut = panel.cutBelow || dy < h / 2 ? panel.cut : 0;
            Rgba c;
            if (corner < cut) {
                c = Rgba{0, 0, 0, 0};
            } else if (depth == 0 || corner == cut) {
                c = panel.rim;
            } else if (depth <= panel.bevel) {
                const bool topLeft = std::min(dx, dy) < std::min(w - 1 - dx, h - 1 - dy);
                c = topLeft != panel.sunk ? panel.light : panel.dark;
            } else {
                c = blend(panel.top, panel.bottom,
                          static_cast<float>(dy) / static_cast<float>(std::max(1, h - 1)));
                if (panel.grain > 0.0f)
                    c = scaled(c, 1.0f + panel.grain * std::sin(dy * 1.9f + 2.0f * std::sin(dx * 0.45f)));
            }
            canvas.set(image.x + dx, image.y + dy, c);
        }
}

// A raised panel of the given ground, its bevel lighter and darker than it.
Panel raised(Rgba top, Rgba bottom) {
    return Panel{top, bottom, scaled(top, 1.45f), scaled(bottom, 0.55f)};
}

// A groove or field sunk into the wood: dark, its bevel shadowed at the top left.
Panel sunken(Rgba top, Rgba bottom) {
    Panel panel{top, bottom, Rgba{112, 86, 58, 255}, Rgba{14, 10, 6, 255}};
    panel.sunk = true;
    panel.grain = 0.0f;
    return panel;
}

// The frames, bars, buttons, tabs, tracks, fields and marks of the looks; false for an image
// that is none of them.
bool paintSkin(Canvas& canvas, const ImageRect& image) {
    const std::string& n = image.name;
    const Rgba walnut{88, 63, 40, 255}, walnutDeep{62, 44, 28, 255}, oak{136, 98, 58, 255},
        oakDeep{98, 69, 40, 255}, field{28, 22, 16, 255}, fieldDeep{42, 33, 24, 255},
        parchment{238, 224, 186, 255};
    const Pictogram p{canvas, image};
    if (n == "Frame" || n == "LoadingFrame") {
        Panel panel = raised(walnut, walnutDeep);
        panel.bevel = 2;
        panel.cut = 2;
        // A large window stretches its middle: a faint grain keeps the waves calm.
        panel.grain = 0.035f;
        paintPanel(canvas, image, panel);
    } else if (n == "Titlebar") {
        Panel panel = raised(Rgba{176, 124, 62, 255}, Rgba{104, 68, 32, 255});
        panel.grain = 0.0f;
        paintPanel(canvas, image, panel);
    } else if (n == "Button" || n == "Close") {
        paintPanel(canvas, image, raised(oak, oakDeep));
        if (n == "Close")
            p.cross(parchment);
    } else if (n == "ButtonHover") {
        paintPanel(canvas, image, raised(Rgba{170, 126, 76, 255}, Rgba{128, 93, 55, 255}));
    } else if (n == "ButtonPushed") {
        Panel panel = raised(Rgba{66, 46, 28, 255}, Rgba{86, 61, 37, 255});
        panel.light = Rgba{150, 112, 70, 255};
        panel.dark = Rgba{20, 14, 8, 255};
        panel.sunk = true;
        paintPanel(canvas, image, panel);
    } else if (n == "ButtonDisabled") {
        Panel panel = raised(Rgba{112, 108, 102, 255}, Rgba{88, 85, 80, 255});
        panel.grain = 0.0f;
        panel.rim = Rgba{56, 54, 50, 255};
        paintPanel(canvas, image, panel);
    } else if (n == "Thumb" || n == "ToggleButtonImage") {
        paintPanel(canvas, image,
                   n == "Thumb" ? raised(Rgba{184, 142, 88, 255}, Rgba{140, 104, 62, 255})
                                : raised(walnut, walnutDeep));
        // Grip lines across the middle of the thumb.
        if (n == "Thumb")
            for (float y : {12.0f, 16.0f, 20.0f}) {
                p.rect(10, y - 1, 22, y, Rgba{86, 60, 34, 255});
                p.rect(10, y, 22, y + 1, Rgba{222, 188, 132, 255});
            }
    } else if (n == "Track" || n == "Editbox" || n == "CheckOff" || n == "CheckOn" ||
               n == "ToggleButtonMiddlePushed") {
        paintPanel(canvas, image,
                   n == "Track" ? sunken(Rgba{22, 16, 10, 255}, Rgba{40, 30, 20, 255})
                                : sunken(field, fieldDeep));
        if (n == "CheckOn") {
            p.band(8, 16, 13, 22, 4.5f, parchment);
            p.band(13, 22, 24, 8, 4.5f, parchment);
        }
    } else if (n == "RadioOff" || n == "RadioOn") {
        p.disc(16, 16, 15, Rgba{30, 21, 13, 255});
        p.disc(15.5f, 15.5f, 13, Rgba{14, 10, 6, 255});
        p.disc(16.5f, 16.5f, 13, Rgba{112, 86, 58, 255});
        p.disc(16, 16, 12, field);
        if (n == "RadioOn")
            p.disc(16, 16, 6, parchment);
    } else if (n == "Tab" || n == "TabSelected") {
        Panel panel =
            n == "Tab" ? raised(Rgba{66, 48, 31, 255}, Rgba{54, 39, 25, 255}) : raised(walnut, walnut);
        panel.cut = 3;
        panel.cutBelow = false;
        paintPanel(canvas, image, panel);
        // The chosen tab is marked by a gilt edge along its top.
        if (n == "TabSelected")
            p.rect(6, 2, 26, 4, Rgba{222, 180, 92, 255});
    } else if (n == "Tooltip") {
        Panel panel = raised(Rgba{48, 38, 28, 240}, Rgba{36, 28, 20, 240});
        panel.light = Rgba{196, 160, 96, 255};
        panel.dark = Rgba{120, 92, 52, 255};
        panel.grain = 0.0f;
        paintPanel(canvas, image, panel);
    } else if (n == "Progress") {
        Panel panel = raised(Rgba{132, 178, 72, 255}, Rgba{70, 118, 38, 255});
        panel.cut = 0;
        panel.grain = 0.0f;
        panel.rim = Rgba{34, 58, 20, 255};
        paintPanel(canvas, image, panel);
    } else if (n == "Selection" || n == "ComboboxItemHover") {
        // A gilt brush behind chosen text: white text and the edit box's black both stay readable.
        Panel panel = raised(Rgba{184, 136, 64, 230}, Rgba{150, 106, 44, 230});
        panel.cut = 0;
        panel.grain = 0.0f;
        panel.rim = Rgba{120, 84, 36, 230};
        paintPanel(canvas, image, panel);
    } else if (n == "Caret") {
        p.rect(0, 0, 32, 32, parchment);
    } else {
        return false;
    }
    return true;
}

void paint(Canvas& canvas, const ImageRect& image) {
    if (paintPictogram(canvas, image) || paintSkin(canvas, image))
        return;
    const Rgba fill = colourOf(image.name);
    const Rgba edge{static_cast<uint8_t>(fill.r / 2), static_cast<uint8_t>(fill.g / 2),
                    static_cast<uint8_t>(fill.b / 2), 255};
    if (image.name == "Mouse") {
        // An arrow pointing up-left, transparent around it.
        for (int dy = 0; dy < image.h; ++dy)
            for (int dx = 0; dx <= dy * 2 / 3 && dx < image.w; ++dx)
                canvas.set(image.x + dx, image.y + dy,
                           dx == 0 || dx == dy * 2 / 3 ? edge : Rgba{240, 240, 240, 255});
        return;
    }
    for (int dy = 0; dy < image.h; ++dy)
        for (int dx = 0; dx < image.w; ++dx) {
            const bool border = dx == 0 || dy == 0 || dx == image.w - 1 || dy == image.h - 1;
            canvas.set(image.x + dx, image.y + dy, border ? edge : fill);
        }
}

// A piece of a larger image, such as the corner or the edge of a frame, is painted with it.
bool pieceOfAnother(const ImageRect& piece, const std::vector<ImageRect>& images) {
    return std::any_of(images.begin(), images.end(), [&piece](const ImageRect& whole) {
        return (whole.w > piece.w || whole.h > piece.h) && whole.x <= piece.x && whole.y <= piece.y &&
               piece.x + piece.w <= whole.x + whole.w && piece.y + piece.h <= whole.y + whole.h;
    });
}

int paintImagesets(const fs::path& guiFolder) {
    const fs::path folder = guiFolder / "imagesets";
    if (!fs::is_directory(folder)) {
        std::cerr << "brk-gen-data: no folder " << folder << "\n";
        return 1;
    }
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".imageset")
            continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string xml = text.str();

        const std::smatch head = [&] {
            std::smatch m;
            std::regex_search(xml, m, std::regex("<Imageset\\b[^>]*>"));
            return m;
        }();
        const std::string imageFile = head.empty() ? std::string() : attribute(head[0].str(), "imagefile");
        if (imageFile.empty()) {
            std::cerr << "brk-gen-data: " << entry.path() << " names no image file\n";
            return 1;
        }
        const fs::path target = folder / fs::path(imageFile).filename();
        if (fs::exists(target))
            continue;

        std::vector<ImageRect> images;
        const std::regex imagePattern("<Image\\b[^>]*>");
        for (auto it = std::sregex_iterator(xml.begin(), xml.end(), imagePattern);
             it != std::sregex_iterator(); ++it) {
            const std::string element = it->str();
            ImageRect image;
            image.name = attribute(element, "name");
            image.x = std::atoi(attribute(element, "xPos").c_str());
            image.y = std::atoi(attribute(element, "yPos").c_str());
            image.w = std::atoi(attribute(element, "width").c_str());
            image.h = std::atoi(attribute(element, "height").c_str());
            images.push_back(image);
        }
        int width = 1, height = 1;
        for (const ImageRect& image : images) {
            width = std::max(width, image.x + image.w);
            height = std::max(height, image.y + image.h);
        }
        Canvas canvas(powerOfTwoAtLeast(width), powerOfTwoAtLeast(height));
        for (const ImageRect& image : images)
            if (!pieceOfAnother(image, images))
                paint(canvas, image);
        if (!writePng(target, canvas)) {
            std::cerr << "brk-gen-data: cannot write " << target << "\n";
            return 1;
        }
    }
    return 0;
}

// --- sounds ---------------------------------------------------------------------------------

constexpr int sampleRate = 22050;
constexpr double pi = 3.14159265358979323846;

using Samples = std::vector<float>;

// A tone with a short attack and an exponential decay.
void addTone(Samples& out, double start, double seconds, double hertz, double amplitude, double decay) {
    const size_t first = static_cast<size_t>(start * sampleRate);
    const size_t count = static_cast<size_t>(seconds * sampleRate);
    if (out.size() < first + count)
        out.resize(first + count, 0.0f);
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        const double attack = std::min(1.0, t / 0.005);
        const double envelope = attack * std::exp(-decay * t);
        out[first + i] += static_cast<float>(amplitude * envelope * std::sin(2.0 * pi * hertz * t));
    }
}

// Low-passed noise with a decay (thunder, night air).
void addNoise(Samples& out, double start, double seconds, double amplitude, double decay, double smoothing,
              unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    const size_t first = static_cast<size_t>(start * sampleRate);
    const size_t count = static_cast<size_t>(seconds * sampleRate);
    if (out.size() < first + count)
        out.resize(first + count, 0.0f);
    double state = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        state += (uniform(random) - state) * smoothing;
        const double attack = std::min(1.0, t / 0.02);
        out[first + i] += static_cast<float>(amplitude * attack * std::exp(-decay * t) * state);
    }
}

bool writeOgg(const fs::path& path, Samples samples) {
    for (float& s : samples)
        s = std::max(-1.0f, std::min(1.0f, s));
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* file = sf_open(path.string().c_str(), SFM_WRITE, &info);
    if (!file) {
        std::cerr << "brk-gen-data: cannot write " << path << ": " << sf_strerror(nullptr) << "\n";
        return false;
    }
    double quality = 0.1;
    sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof(quality));
    const sf_count_t written = sf_write_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(file);
    return written == static_cast<sf_count_t>(samples.size());
}

int writeSounds(const fs::path& folder) {
    fs::create_directories(folder / "music");
    struct Sound {
        const char* name;
        std::function<void(Samples&)> make;
    };
    const std::vector<Sound> sounds = {
        {"ui_tab_switch.ogg", [](Samples& s) { addTone(s, 0.0, 0.08, 880.0, 0.4, 40.0); }},
        {"ui_checkbox.ogg", [](Samples& s) { addTone(s, 0.0, 0.06, 1320.0, 0.4, 60.0); }},
        {"ui_button.ogg", [](Samples& s) { addTone(s, 0.0, 0.09, 660.0, 0.5, 35.0); }},
        {"ui_cbox_open.ogg",
         [](Samples& s) {
             addTone(s, 0.0, 0.06, 523.0, 0.4, 40.0);
             addTone(s, 0.04, 0.06, 784.0, 0.4, 40.0);
         }},
        {"ui_select.ogg", [](Samples& s) { addTone(s, 0.0, 0.07, 988.0, 0.35, 50.0); }},
        {"ui_cbox_select.ogg",
         [](Samples& s) {
             addTone(s, 0.0, 0.06, 784.0, 0.4, 40.0);
             addTone(s, 0.04, 0.06, 523.0, 0.4, 40.0);
         }},
        {"amb_birds.ogg",
         [](Samples& s) {
             s.resize(2 * sampleRate, 0.0f);
             const double chirps[][2] = {
                 {0.1, 2900.0}, {0.25, 3300.0}, {0.9, 3100.0}, {1.05, 3500.0}, {1.6, 2700.0}};
             for (const auto& chirp : chirps)
                 addTone(s, chirp[0], 0.09, chirp[1], 0.2, 30.0);
         }},
        {"amb_night.ogg",
         [](Samples& s) {
             addNoise(s, 0.0, 2.0, 0.25, 0.0, 0.02, 7);
             addTone(s, 0.5, 0.05, 4200.0, 0.08, 60.0);
             addTone(s, 1.3, 0.05, 4300.0, 0.08, 60.0);
         }},
        {"event_thunder1.ogg", [](Samples& s) { addNoise(s, 0.0, 1.5, 0.9, 2.5, 0.05, 11); }},
        {"event_thunder2.ogg",
         [](Samples& s) {
             addNoise(s, 0.0, 1.2, 0.7, 3.0, 0.08, 13);
             addNoise(s, 0.3, 1.2, 0.6, 2.0, 0.03, 17);
         }},
        // A steady roar of wind that loops.
        {"event_tornado.ogg",
         [](Samples& s) {
             addNoise(s, 0.0, 2.0, 0.6, 0.0, 0.04, 19);
             addNoise(s, 0.0, 2.0, 0.3, 0.0, 0.2, 23);
         }},
        // The inventory pick-up window opening (rising) and closing (falling).
        {"inventory_open.ogg",
         [](Samples& s) {
             addTone(s, 0.0, 0.05, 440.0, 0.35, 45.0);
             addTone(s, 0.03, 0.06, 660.0, 0.35, 45.0);
         }},
        {"inventory_close.ogg",
         [](Samples& s) {
             addTone(s, 0.0, 0.05, 660.0, 0.35, 45.0);
             addTone(s, 0.03, 0.06, 440.0, 0.35, 45.0);
         }},
        // The first-person bow: the string drawn (a creak rising in pitch), the shot (a twang
        // with a whoosh) and an arrow striking.
        {"bow_string.ogg",
         [](Samples& s) {
             addNoise(s, 0.0, 0.5, 0.25, 3.0, 0.3, 23);
             for (int i = 0; i < 5; ++i)
                 addTone(s, 0.08 * i, 0.08, 180.0 + 25.0 * i, 0.12, 30.0);
         }},
        {"bow_shoot.ogg",
         [](Samples& s) {
             addTone(s, 0.0, 0.3, 110.0, 0.6, 14.0);
             addTone(s, 0.0, 0.2, 220.0, 0.3, 20.0);
             addNoise(s, 0.02, 0.35, 0.35, 8.0, 0.5, 29);
         }},
        {"arrow_hit.ogg",
         [](Samples& s) {
             addNoise(s, 0.0, 0.12, 0.7, 30.0, 0.6, 31);
             addTone(s, 0.0, 0.15, 140.0, 0.4, 25.0);
         }},
        // A sapling set into the ground: a dull thud of soil.
        {"tree_set.ogg",
         [](Samples& s) {
             addNoise(s, 0.0, 0.3, 0.6, 12.0, 0.08, 37);
             addTone(s, 0.0, 0.2, 90.0, 0.4, 18.0);
         }},
        // A burning building's crackle, which loops: a low roar with snaps in it.
        {"building_fire.ogg",
         [](Samples& s) {
             addNoise(s, 0.0, 2.0, 0.4, 0.0, 0.06, 43);
             const double snaps[] = {0.15, 0.5, 0.7, 1.2, 1.55, 1.8};
             for (int i = 0; i < 6; ++i)
                 addNoise(s, snaps[i], 0.05, 0.5, 60.0, 0.7, 47 + i);
         }},
        // A citizen mending the house: a hammer's knock.
        {"hammer-2.ogg",
         [](Samples& s) {
             addTone(s, 0.0, 0.15, 320.0, 0.5, 35.0);
             addNoise(s, 0.0, 0.06, 0.5, 50.0, 0.5, 53);
         }},
        // The resource sources being worked: an axe biting into wood, a pick on stone, and a
        // felled tree's creak and crash.
        {"axe.ogg",
         [](Samples& s) {
             addNoise(s, 0.0, 0.08, 0.6, 40.0, 0.3, 71);
             addTone(s, 0.0, 0.12, 180.0, 0.4, 30.0);
         }},
        {"pick.ogg",
         [](Samples& s) {
             addTone(s, 0.0, 0.1, 1400.0, 0.35, 40.0);
             addNoise(s, 0.0, 0.05, 0.5, 60.0, 0.6, 73);
         }},
        {"tree_fall.ogg",
         [](Samples& s) {
             for (int i = 0; i < 4; ++i)
                 addTone(s, 0.1 * i, 0.12, 90.0 + 15.0 * i, 0.2, 20.0);
             addNoise(s, 0.45, 0.6, 0.7, 6.0, 0.2, 79);
         }},
        // A bucket of water thrown on a fire: a splash, then the hiss of steam.
        {"water_splash.ogg",
         [](Samples& s) {
             addNoise(s, 0.0, 0.25, 0.6, 12.0, 0.5, 61);
             addNoise(s, 0.1, 0.6, 0.25, 4.0, 0.9, 67);
         }},
        // Goods put down on the ground.
        {"item_drop.ogg",
         [](Samples& s) {
             addNoise(s, 0.0, 0.15, 0.5, 25.0, 0.15, 59);
             addTone(s, 0.0, 0.12, 150.0, 0.35, 25.0);
         }},
        // A warning in the game log: two quick high notes.
        {"ui_alert.ogg",
         [](Samples& s) {
             addTone(s, 0.0, 0.1, 1175.0, 0.4, 25.0);
             addTone(s, 0.12, 0.1, 1175.0, 0.4, 25.0);
         }},
        // Into the first-person view (rising sweep of notes) and back out of it (falling).
        {"ui_fp_in.ogg",
         [](Samples& s) {
             for (int i = 0; i < 3; ++i)
                 addTone(s, 0.05 * i, 0.08, 440.0 * (1.0 + 0.25 * i), 0.3, 35.0);
         }},
        {"ui_fp_out.ogg",
         [](Samples& s) {
             for (int i = 0; i < 3; ++i)
                 addTone(s, 0.05 * i, 0.08, 440.0 * (1.5 - 0.25 * i), 0.3, 35.0);
         }},
        // A saved game chosen in the save and load window.
        {"ui_select_save.ogg", [](Samples& s) { addTone(s, 0.0, 0.08, 740.0, 0.35, 45.0); }},
        // The first-person abilities: a rain shower's patter, and the blessing's rising chime.
        {"ability_rain.ogg", [](Samples& s) { addNoise(s, 0.0, 1.5, 0.35, 1.5, 0.9, 41); }},
        {"ability_bless.ogg",
         [](Samples& s) {
             const double notes[] = {523.0, 659.0, 784.0, 1047.0};
             for (int i = 0; i < 4; ++i)
                 addTone(s, 0.12 * i, 0.5, notes[i], 0.3, 6.0);
         }},
    };
    for (const Sound& sound : sounds) {
        Samples samples;
        sound.make(samples);
        if (!writeOgg(folder / sound.name, samples))
            return 1;
    }
    // Eight short soundtracks: a slow arpeggio each, on its own root note.
    const double roots[8] = {196.0, 220.0, 246.9, 261.6, 293.7, 329.6, 349.2, 392.0};
    const double steps[4] = {1.0, 1.25, 1.5, 2.0};
    for (int track = 0; track < 8; ++track) {
        Samples samples;
        for (int note = 0; note < 8; ++note)
            addTone(samples, note * 0.375, 0.6, roots[track] * steps[(note + track) % 4], 0.25, 4.0);
        char name[64];
        std::snprintf(name, sizeof(name), "music/BKM_atmosphere_%02d.ogg", track + 1);
        if (!writeOgg(folder / name, samples))
            return 1;
    }
    return 0;
}

// One 64 x 64 RGBA8 DDS image (DX10 header) whose texel (x, y) is colour(x, y) as 0xAABBGGRR,
// with its whole mip chain down to 1 x 1, each level the mean of four texels of the one above.
bool writeDds(const fs::path& path, const std::function<uint32_t(int, int)>& colour) {
    constexpr uint32_t size = 64, mips = 7;
    std::string file(148, '\0');
    const auto put = [&](size_t offset, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            file[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    file.replace(0, 4, "DDS ");
    put(4, 124);
    put(8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x20000);
    put(12, size);
    put(16, size);
    put(20, size * 4);
    put(28, mips);
    put(76, 32);
    put(80, 0x4);
    file.replace(84, 4, "DX10");
    put(108, 0x1000 | 0x400000 | 0x8);
    put(128, 28); // DXGI_FORMAT_R8G8B8A8_UNORM
    put(132, 3);  // a 2D texture
    put(140, 1);  // one slice
    std::vector<uint32_t> level(size_t(size) * size);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x)
            level[size_t(y) * size + x] = colour(int(x), int(y));
    for (uint32_t side = size;; side /= 2) {
        for (const uint32_t texel : level)
            for (int c = 0; c < 4; ++c)
                file.push_back(static_cast<char>((texel >> (8 * c)) & 0xFF));
        if (side == 1)
            break;
        const uint32_t half = side / 2;
        std::vector<uint32_t> next(size_t(half) * half);
        for (uint32_t y = 0; y < half; ++y)
            for (uint32_t x = 0; x < half; ++x) {
                uint32_t texel = 0;
                for (int c = 0; c < 4; ++c) {
                    uint32_t sum = 0;
                    for (uint32_t k = 0; k < 4; ++k)
                        sum += (level[size_t(2 * y + k / 2) * side + 2 * x + k % 2] >> (8 * c)) & 0xFF;
                    texel |= ((sum + 2) / 4) << (8 * c);
                }
                next[size_t(y) * half + x] = texel;
            }
        level = std::move(next);
    }
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
    return static_cast<bool>(out);
}

uint32_t rgba(int r, int g, int b, int a) {
    const auto clamp = [](int v) { return uint32_t(std::min(255, std::max(0, v))); };
    return clamp(r) | clamp(g) << 8 | clamp(b) << 16 | clamp(a) << 24;
}

// The alpha of a round puff over the 64 x 64 texel square, with some grain.
int puffAlpha(int x, int y, int grain) {
    const double dx = (x + 0.5 - 32.0) / 32.0, dy = (y + 0.5 - 32.0) / 32.0;
    const double fade = std::max(0.0, 1.0 - std::sqrt(dx * dx + dy * dy));
    return fade <= 0.0 ? 0 : static_cast<int>(255.0 * fade * fade) + grain / 3;
}

// The textures the shipped materials, schemes, tools and renderer name (textures.pak):
// terrain layers and normals, foliage leaves (alpha cut out) and their height, the surfaces of
// the models, the particles' puffs, the overlays' grid and icons, the renderer's own.
int writeTextures(const fs::path& folder) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> grain(-24, 24);
    const std::pair<const char*, std::function<uint32_t(int, int)>> textures[] = {
        {"terrain/grass.dds",
         [&](int, int) { return rgba(70 + grain(random), 130 + grain(random), 50, 255); }},
        {"terrain/rock.dds",
         [&](int, int) {
             const int g = 120 + grain(random);
             return rgba(g, g, g + 8, 255);
         }},
        {"terrain/detail.dds",
         [](int x, int y) {
             return ((x / 8 + y / 8) & 1) ? rgba(150, 150, 150, 255) : rgba(105, 105, 105, 255);
         }},
        {"terrain/normal.dds", [](int, int) { return rgba(128, 128, 255, 255); }},
        {"foliage/leaves.dds",
         [](int x, int y) {
             const int dx = x % 16 - 8, dy = y % 16 - 8;
             return rgba(60, 150 - (dx * dx + dy * dy), 40, dx * dx + dy * dy < 50 ? 255 : 0);
         }},
        {"foliage/leaves_height.dds",
         [](int x, int y) {
             const int h = 255 - 4 * std::max(std::abs(x % 16 - 8), std::abs(y % 16 - 8));
             return rgba(h, h, h, 255);
         }},
        {"objects/wood.dds",
         [&](int, int y) { return rgba(120 + (y % 6) * 4 + grain(random) / 3, 80 + (y % 6) * 3, 45, 255); }},
        {"objects/thatch.dds",
         [&](int x, int) { return rgba(190 + grain(random), 160 + (x % 4) * 6, 80, 255); }},
        {"objects/cloth.dds",
         [](int x, int y) { return ((x ^ y) & 2) ? rgba(215, 205, 180, 255) : rgba(195, 185, 160, 255); }},
        {"objects/food.dds", [&](int, int) { return rgba(190 + grain(random), 90, 50, 255); }},
        {"objects/fur.dds", [&](int, int) { return rgba(130 + grain(random), 95 + grain(random) / 2, 60, 255); }},
        {"objects/dark.dds", [&](int, int) { return rgba(45 + grain(random) / 3, 40, 38, 255); }},
        // Particle puffs: white, so that an emitter's gradient gives the colour, and opaque
        // in the middle, fading to nothing at the rim.
        {"Dust-diffa.dds", [&](int x, int y) { return rgba(235, 225, 205, puffAlpha(x, y, grain(random))); }},
        {"Smoke-diffa.DDS", [&](int x, int y) { return rgba(240, 240, 240, puffAlpha(x, y, grain(random))); }},
        {"Smoke01-diffa.DDS", [&](int x, int y) { return rgba(225, 225, 225, puffAlpha(x, y, grain(random) / 2)); }},
        // What the tools lay over the ground: a cell grid, and the placement icons (a soft
        // white cell the tint colours).
        {"grid-diffa.dds",
         [](int x, int y) { return (x % 16 == 0 || y % 16 == 0) ? rgba(255, 255, 255, 200) : rgba(255, 255, 255, 24); }},
        {"BuildIcons-diffa.dds",
         [](int x, int y) {
             const int edge = std::min(std::min(x, 63 - x), std::min(y, 63 - y));
             return rgba(255, 255, 255, edge < 3 ? 230 : 120);
         }},
        // The renderer's own: the selection marker ring, the preview icons' soft dot, the
        // bolt's glowing streak, the ground under buildings, the wind's normals and strength,
        // the caustics' bright web.
        {"marker-diffa.DDS",
         [](int x, int y) {
             const double r = std::hypot(x + 0.5 - 32.0, y + 0.5 - 32.0);
             return rgba(255, 255, 255, std::abs(r - 26.0) < 3.0 ? 255 : 0);
         }},
        {"AlphaBillboard-diffa.DDS", [](int x, int y) { return rgba(255, 255, 255, puffAlpha(x, y, 0)); }},
        {"Lightning-diffa.DDS",
         [](int x, int) {
             const double d = std::abs(x + 0.5 - 32.0) / 32.0;
             return rgba(200, 215, 255, static_cast<int>(255.0 * std::max(0.0, 1.0 - d) * std::max(0.0, 1.0 - d)));
         }},
        {"landscape/buildGround-diff.dds", [&](int, int) { return rgba(120 + grain(random) / 2, 100, 70, 255); }},
        {"wind-nma.dds",
         [](int x, int y) {
             const double phase = (x + y) * 0.19634954; // two waves across the tile
             return rgba(128 + static_cast<int>(60.0 * std::sin(phase)), 128 + static_cast<int>(60.0 * std::cos(phase)),
                         255, 128 + static_cast<int>(100.0 * std::sin(phase * 0.5)));
         }},
        {"waterCaustics-diffa.DDS",
         [](int x, int y) {
             const double v = std::abs(std::sin(x * 0.19634954 + std::sin(y * 0.09817477) * 2.0)) *
                              std::abs(std::sin(y * 0.19634954 + std::sin(x * 0.09817477) * 2.0));
             const int c = static_cast<int>(255.0 * std::pow(1.0 - v, 6.0));
             return rgba(c, c, c, c);
         }},
    };
    for (const auto& texture : textures)
        if (!writeDds(folder / texture.first, texture.second))
            return 1;
    // The shadows' and the grass's noise: four independent random channels.
    Canvas noise(64, 64);
    std::uniform_int_distribution<int> byte(0, 255);
    for (Rgba& texel : noise.pixels)
        texel = Rgba{uint8_t(byte(random)), uint8_t(byte(random)), uint8_t(byte(random)), uint8_t(byte(random))};
    if (!writePng(folder / "RGBNoise.png", noise))
        return 1;
    // The five loading backgrounds: a sky over rolling hills, each in its own time of day.
    const int skies[5][3] = {{96, 140, 200}, {220, 150, 90}, {60, 70, 120}, {170, 190, 210}, {120, 160, 120}};
    for (int i = 0; i < 5; ++i) {
        const int* sky = skies[i];
        const auto background = [sky, i](int x, int y) {
            const double hill = 40.0 + 6.0 * std::sin((x + 11 * i) * 0.15) + 4.0 * std::sin(x * 0.37 + i);
            if (y < hill)
                return rgba(sky[0] + y, sky[1] + y / 2, sky[2], 255);
            const int shade = static_cast<int>((y - hill) * 2.0);
            return rgba(70 - shade + 8 * i, 110 - shade, 50 - shade / 2, 255);
        };
        const std::string name = "loadingBG/bg" + std::to_string(i + 1) + ".dds";
        if (!writeDds(folder / name, background))
            return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: brk-gen-data gui|sounds|textures <folder>\n";
        return 2;
    }
    const std::string mode = argv[1];
    if (mode == "gui")
        return paintImagesets(argv[2]);
    if (mode == "sounds")
        return writeSounds(argv[2]);
    if (mode == "textures")
        return writeTextures(argv[2]);
    std::cerr << "brk-gen-data: unknown mode " << mode << "\n";
    return 2;
}
