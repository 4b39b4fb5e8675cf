// Makes the game's models at build time from simple shapes (boxes, prisms, cylinders, cones),
// with normals, tangents and texture coordinates.
//   brk-gen-models <data models folder> <out folder>
// writes <out>/<name>.mdl for every model of the catalogue below, and <out>/<name>.prefab
// (the model with its materials) for those without a prefab file in the data folder. Every
// prefab of the data folder must name a model of the catalogue, else the tool fails.
//
// Model files, little endian: an 84-byte header (u16 version at 0; for version 514 the bone
// block offset and bone count as u32 at 68 and 72; the sub-mesh count as u32 at 80), then per
// sub-mesh a u32 material id, a u16 vertex count, a u32 index count, the vertices (36 bytes:
// position, tangent, bitangent, normal as signed bytes, two half-float coordinate pairs,
// colour; 44 in version 514 with four bone indices and four weights) and the u16 indices;
// version 514 ends with the bone block: the names (u32 length, bytes), then one 4x4 float
// inverse bind pose per bone.
#include "brk-characters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr float pi = 3.14159265358979f;

struct V3 {
    float x = 0, y = 0, z = 0;
};
V3 operator+(V3 a, V3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V3 operator-(V3 a, V3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 operator*(V3 a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
V3 cross(V3 a, V3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
V3 normalized(V3 a) {
    const float length = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    return length > 0 ? a * (1.0f / length) : V3{0, 1, 0};
}
// Turns a point about the vertical axis.
V3 turnY(V3 a, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return {a.x * c + a.z * s, a.y, -a.x * s + a.z * c};
}

struct Vertex {
    V3 position, normal, tangent, bitangent;
    float u = 0, v = 0;
    uint8_t bone = 0;
};

// One sub-mesh: the triangles drawn with one material (0-based material id).
struct Part {
    uint32_t material = 0;
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
};

// A model under construction: shapes are added to the part of their material; the current
// bone is given to every vertex added (skinned models only).
struct Model {
    std::vector<Part> parts;
    std::vector<std::string> bones;
    std::vector<V3> bonePositions;
    std::vector<std::array<float, 4>> boneTurns; // quaternions x, y, z, w
    uint8_t bone = 0;

    Part& part(uint32_t material) {
        for (Part& p : parts)
            if (p.material == material)
                return p;
        parts.push_back(Part{material, {}, {}});
        return parts.back();
    }
    // A flat polygon of corners in counter-clockwise order seen from the front, with the
    // texture coordinates of the corners; tangent along u.
    void polygon(uint32_t material, const std::vector<V3>& corners,
                 const std::vector<std::pair<float, float>>& uv) {
        Part& p = part(material);
        const V3 normal = normalized(cross(corners[1] - corners[0], corners[2] - corners[0]));
        const V3 tangent = normalized(corners[1] - corners[0]);
        const V3 bitangent = cross(normal, tangent);
        const uint16_t first = static_cast<uint16_t>(p.vertices.size());
        for (size_t i = 0; i < corners.size(); ++i)
            p.vertices.push_back({corners[i], normal, tangent, bitangent, uv[i].first, uv[i].second, bone});
        for (size_t i = 1; i + 1 < corners.size(); ++i) {
            p.indices.push_back(first);
            p.indices.push_back(static_cast<uint16_t>(first + i + 1));
            p.indices.push_back(static_cast<uint16_t>(first + i));
        }
    }
    void quad(uint32_t material, V3 a, V3 b, V3 c, V3 d) {
        polygon(material, {a, b, c, d}, {{0, 1}, {1, 1}, {1, 0}, {0, 0}});
    }
    // A box from its centre, half sizes and turn about the vertical axis.
    void box(uint32_t material, V3 centre, V3 half, float turn = 0) {
        auto at = [&](float sx, float sy, float sz) {
            return centre + turnY({half.x * sx, half.y * sy, half.z * sz}, turn);
        };
        quad(material, at(-1, -1, -1), at(1, -1, -1), at(1, 1, -1), at(-1, 1, -1)); // front (-z)
        quad(material, at(1, -1, 1), at(-1, -1, 1), at(-1, 1, 1), at(1, 1, 1));     // back
        quad(material, at(-1, -1, 1), at(-1, -1, -1), at(-1, 1, -1), at(-1, 1, 1)); // left
        quad(material, at(1, -1, -1), at(1, -1, 1), at(1, 1, 1), at(1, 1, -1));     // right
        quad(material, at(-1, 1, -1), at(1, 1, -1), at(1, 1, 1), at(-1, 1, 1));     // top
        quad(material, at(-1, -1, 1), at(1, -1, 1), at(1, -1, -1), at(-1, -1, -1)); // bottom
    }
    // A gable roof: a triangular prism along x over a base of half sizes (hx, hz) at height
    // y, its ridge rising by height.
    void prism(uint32_t material, V3 base, float hx, float hz, float height) {
        const V3 a = base + V3{-hx, 0, -hz}, b = base + V3{hx, 0, -hz}, c = base + V3{hx, 0, hz},
                 d = base + V3{-hx, 0, hz}, r0 = base + V3{-hx, height, 0}, r1 = base + V3{hx, height, 0};
        quad(material, a, b, r1, r0);
        quad(material, c, d, r0, r1);
        polygon(material, {d, a, r0}, {{0, 1}, {1, 1}, {0.5f, 0}});
        polygon(material, {b, c, r1}, {{0, 1}, {1, 1}, {0.5f, 0}});
        quad(material, d, c, b, a);
    }
    // A cylinder (top radius equal) or a cone (top radius 0) standing on base along axis
    // (a unit vector), of the given segment count, with its caps.
    void lathe(uint32_t material, V3 base, V3 axis, float radius, float topRadius, float height,
               int segments) {
        const V3 side = std::fabs(axis.y) > 0.9f ? V3{1, 0, 0} : V3{0, 1, 0};
        const V3 e1 = normalized(cross(axis, side)), e2 = cross(axis, e1);
        const V3 top = base + axis * height;
        auto ring = [&](V3 centre, float r, int i) {
            const float a = 2 * pi * static_cast<float>(i) / static_cast<float>(segments);
            return centre + e1 * (r * std::cos(a)) + e2 * (r * std::sin(a));
        };
        for (int i = 0; i < segments; ++i) {
            const float u0 = static_cast<float>(i) / segments, u1 = static_cast<float>(i + 1) / segments;
            if (topRadius > 0)
                polygon(material,
                        {ring(base, radius, i), ring(top, topRadius, i), ring(top, topRadius, i + 1),
                         ring(base, radius, i + 1)},
                        {{u0, 1}, {u0, 0}, {u1, 0}, {u1, 1}});
            else
                polygon(material, {ring(base, radius, i), top, ring(base, radius, i + 1)},
                        {{u0, 1}, {(u0 + u1) / 2, 0}, {u1, 1}});
        }
        std::vector<V3> bottom, cap;
        std::vector<std::pair<float, float>> uv;
        for (int i = 0; i < segments; ++i) {
            const float a = 2 * pi * static_cast<float>(i) / static_cast<float>(segments);
            bottom.push_back(ring(base, radius, i));
            cap.push_back(ring(top, topRadius, segments - i));
            uv.push_back({0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
        }
        polygon(material, bottom, uv);
        if (topRadius > 0)
            polygon(material, cap, uv);
    }
    void cylinder(uint32_t material, V3 base, V3 axis, float radius, float height, int segments = 10) {
        lathe(material, base, axis, radius, radius, height, segments);
    }
    void cone(uint32_t material, V3 base, float radius, float height, int segments = 10) {
        lathe(material, base, {0, 1, 0}, radius, 0, height, segments);
    }
    // Starts a bone at a position, turned by a quaternion; the shapes added next follow it.
    void addBone(const std::string& name, V3 position, std::array<float, 4> turn = {0, 0, 0, 1}) {
        bone = static_cast<uint8_t>(bones.size());
        bones.push_back(name);
        bonePositions.push_back(position);
        boneTurns.push_back(turn);
    }
};

// --- the file ----------------------------------------------------------------------------------

template <class T> void put(std::string& out, T value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof(value));
}

int8_t snorm(float value) {
    return static_cast<int8_t>(std::lround(std::clamp(value, -1.0f, 1.0f) * 127.0f));
}

uint16_t half(float value) {
    // Texture coordinates lie in [0, 1]: a normal half float or zero.
    if (value <= 0.0f)
        return 0;
    int exponent = 0;
    const float mantissa =
        std::frexp(value, &exponent); // value = mantissa * 2^exponent, mantissa in [0.5, 1)
    const int biased = exponent - 1 + 15;
    const int bits = static_cast<int>(std::lround((mantissa * 2.0f - 1.0f) * 1024.0f));
    return static_cast<uint16_t>((biased << 10) + bits);
}

std::string modelBytes(const Model& model) {
    const bool skinned = !model.bones.empty();
    std::string out(84, '\0');
    const uint16_t version = skinned ? 514 : 512;
    std::memcpy(&out[0], &version, 2);
    const uint32_t parts = static_cast<uint32_t>(model.parts.size());
    std::memcpy(&out[80], &parts, 4);
    for (const Part& part : model.parts) {
        put(out, part.material);
        put(out, static_cast<uint16_t>(part.vertices.size()));
        put(out, static_cast<uint32_t>(part.indices.size()));
        for (const Vertex& v : part.vertices) {
            put(out, v.position.x);
            put(out, v.position.y);
            put(out, v.position.z);
            for (const V3& frame : {v.tangent, v.bitangent, v.normal}) {
                put(out, snorm(frame.x));
                put(out, snorm(frame.y));
                put(out, snorm(frame.z));
                put(out, int8_t(0));
            }
            put(out, half(v.u));
            put(out, half(v.v));
            put(out, half(v.u));
            put(out, half(v.v));
            put(out, uint32_t(0xFFFFFFFFu)); // colour: white
            if (skinned) {
                put(out, v.bone);
                put(out, uint8_t(0));
                put(out, uint8_t(0));
                put(out, uint8_t(0));
                put(out, uint8_t(255));
                put(out, uint8_t(0));
                put(out, uint8_t(0));
                put(out, uint8_t(0));
            }
        }
        for (uint16_t index : part.indices)
            put(out, index);
    }
    if (skinned) {
        const uint32_t offset = static_cast<uint32_t>(out.size());
        const uint32_t count = static_cast<uint32_t>(model.bones.size());
        std::memcpy(&out[68], &offset, 4);
        std::memcpy(&out[72], &count, 4);
        for (const std::string& name : model.bones) {
            put(out, static_cast<uint32_t>(name.size()));
            out += name;
        }
        // The inverse bind pose of a bone at p turned by R: the translation by -p, then R's
        // inverse (row vectors: the rows of R as a column-vector matrix, then -p times them).
        for (size_t b = 0; b < model.bones.size(); ++b) {
            const V3 p = model.bonePositions[b];
            const auto [x, y, z, w] = model.boneTurns[b];
            const float r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                                   {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                                   {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
            for (int i = 0; i < 3; ++i)
                for (float f : {r[i][0], r[i][1], r[i][2], 0.f})
                    put(out, f);
            for (int j = 0; j < 3; ++j)
                put(out, -(p.x * r[0][j] + p.y * r[1][j] + p.z * r[2][j]));
            put(out, 1.f);
        }
    }
    return out;
}

// --- the catalogue ----------------------------------------------------------------------------

// Material ids of the catalogue and the files that serve them. Stalks is the leaves' look for
// the wild plants of thin stalks (herbs, grass, reeds), whose copies fade with distance; its
// shader knows the stalks' width.
enum Material : uint32_t { Wood, Stone, Thatch, Leaves, Metal, Cloth, Food, Fur, Dark, Stalks, MaterialCount };
const char* const materialFiles[MaterialCount] = {
    "materials/objects/wood.mtl", "materials/objects/stone.mtl", "materials/objects/thatch.mtl",
    "materials/foliage.mtl",      "materials/crystal.mtl",       "materials/objects/cloth.mtl",
    "materials/objects/food.mtl", "materials/objects/fur.mtl",   "materials/objects/dark.mtl",
    "materials/stalks.mtl"};

// A house of width x depth with walls of the given height and a gable roof (none when
// roofHeight is 0).
void house(Model& m, float width, float depth, float wallHeight, float roofHeight, uint32_t walls = Wood) {
    m.box(walls, {0, wallHeight / 2, 0}, {width / 2, wallHeight / 2, depth / 2});
    m.box(Dark, {0, 0.6f, -depth / 2 - 0.02f}, {0.35f, 0.6f, 0.02f}); // door
    if (roofHeight > 0)
        m.prism(Thatch, {0, wallHeight, 0}, width / 2 + 0.25f, depth / 2 + 0.25f, roofHeight);
}

void tree(Model& m, float trunkHeight, float crownRadius, float crownHeight, bool conifer) {
    m.cylinder(Wood, {0, 0, 0}, {0, 1, 0}, 0.12f * crownRadius, trunkHeight + crownHeight * 0.3f, 8);
    if (conifer) {
        m.cone(Leaves, {0, trunkHeight, 0}, crownRadius, crownHeight * 0.6f, 10);
        m.cone(Leaves, {0, trunkHeight + crownHeight * 0.4f, 0}, crownRadius * 0.7f, crownHeight * 0.6f, 10);
    } else {
        m.cylinder(Leaves, {0, trunkHeight, 0}, {0, 1, 0}, crownRadius, crownHeight * 0.6f, 12);
        m.cone(Leaves, {0, trunkHeight + crownHeight * 0.6f, 0}, crownRadius, crownHeight * 0.4f, 12);
    }
}

// A clump of reeds: thin stalks (0.06 wide, as field's) of a few heights around the centre,
// rising from the bottom of shallow water.
void reeds(Model& m) {
    for (int i = 0; i < 7; ++i) {
        const float angle = static_cast<float>(i) * 2.4f;
        const float r = 0.08f + 0.05f * static_cast<float>(i % 3);
        m.cylinder(Stalks, {r * std::cos(angle), 0, r * std::sin(angle)}, {0, 1, 0}, 0.03f,
                   1.6f + 0.3f * static_cast<float>(i % 4), 5);
    }
}

// A few lily pads lying flat on the water, a flower on the larger variants.
void lilies(Model& m, int variant) {
    const int pads = 1 + variant;
    for (int i = 0; i < pads; ++i) {
        const float angle = static_cast<float>(i) * 2.1f + static_cast<float>(variant);
        const float r = i == 0 ? 0.0f : 0.35f;
        m.cylinder(Leaves, {r * std::cos(angle), 0, r * std::sin(angle)}, {0, 1, 0}, 0.22f - 0.02f * i, 0.01f, 10);
    }
    if (variant >= 3)
        m.cone(Cloth, {0, 0.01f, 0}, 0.06f, 0.08f, 6);
}

// A pile of count items laid out in rows: logs lie along x, sacks and jars stand, the rest
// are boxes of the item size.
enum class Item { Log, Board, Block, Sack, Jar, Bundle };
void pile(Model& m, Item item, uint32_t material, V3 size, int count) {
    const int perRow = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count)))));
    for (int i = 0; i < count; ++i) {
        const int row = i / perRow, column = i % perRow, layer = row / perRow;
        const V3 at{(static_cast<float>(column) - (perRow - 1) / 2.0f) * size.x * 1.1f,
                    static_cast<float>(layer) * size.y,
                    (static_cast<float>(row % perRow) - (perRow - 1) / 2.0f) * size.z * 1.1f};
        switch (item) {
        case Item::Log:
            m.cylinder(material, at + V3{-size.x * 2, size.y / 2, 0}, {1, 0, 0}, size.y / 2, size.x * 4, 8);
            break;
        case Item::Sack:
        case Item::Jar:
            m.cylinder(material, at, {0, 1, 0}, size.x / 2, size.y, item == Item::Jar ? 10 : 7);
            break;
        default:
            m.box(material, at + V3{0, size.y / 2, 0}, size * 0.5f, item == Item::Bundle ? 0.3f * i : 0.0f);
        }
    }
}

// A character's body: every joint of its kind a bone, in the skeleton's order; `on` chooses
// the bone of the shapes added next.
struct Body {
    Body(Model& model, const char* kindName)
        : m(model), kind(*brkchars::findKind(kindName)), joints(brkchars::joints(kind)) {
        for (const brkchars::Joint& joint : joints)
            m.addBone(joint.name, {joint.x, joint.y, joint.z}, {joint.qx, joint.qy, joint.qz, joint.qw});
    }
    const brkchars::Joint& on(const std::string& name) {
        for (size_t i = 0; i < joints.size(); ++i)
            if (joints[i].name == name) {
                m.bone = static_cast<uint8_t>(i);
                return joints[i];
            }
        throw std::runtime_error("no joint " + name);
    }

    Model& m;
    const brkchars::Kind& kind;
    std::vector<brkchars::Joint> joints;
};

// Four legs hanging from their joints, the body on the spine, the head in front; bulk
// thickens the body.
void fourLegs(Model& m, const char* kindName, uint32_t coat, float bulk = 1.0f) {
    Body body(m, kindName);
    const float l = body.kind.length, h = body.kind.height, w = body.kind.width,
                legs = brkchars::legHeight(body.kind);
    for (const char* leg : {"leg_fl", "leg_fr", "leg_bl", "leg_br"}) {
        const brkchars::Joint& joint = body.on(leg);
        m.box(coat, {joint.x, legs / 2, joint.z}, {0.06f * h, legs / 2, 0.06f * h});
    }
    body.on("spine");
    m.box(coat, {0, legs + h * 0.2f * bulk, 0}, {l / 2, h * 0.2f * bulk, w / 2 * bulk});
    body.on("head");
    m.box(coat, {l / 2 + h * 0.12f, h * 0.8f, 0}, {h * 0.15f, h * 0.12f, w * 0.3f});
}

// A person: legs from the hips, the body in two parts on the spine joints, arms from the
// shoulders, hands at their ends, the head above the neck.
enum class Dress { Man, Woman, Viking };
void twoLegs(Model& m, const char* kindName, Dress dress) {
    Body body(m, kindName);
    const float h = body.kind.height, w = body.kind.width, arm = brkchars::armOffset(body.kind);
    const uint32_t clothes = dress == Dress::Viking ? Fur : Cloth, legs = Dark, skin = Food;
    for (const char* thigh : {"Bip01 L Thigh", "Bip01 R Thigh"}) {
        const brkchars::Joint& joint = body.on(thigh);
        m.box(legs, {0, h * 0.25f, joint.z}, {0.045f * h, h * 0.25f, 0.04f * h});
    }
    body.on("Bip01 Pelvis");
    m.box(legs, {0, h * 0.52f, 0}, {0.07f * h, 0.04f * h, 0.1f * h});
    if (dress == Dress::Woman)
        m.lathe(clothes, {0, h * 0.3f, 0}, {0, 1, 0}, 0.14f * h, 0.08f * h, 0.24f * h, 10);
    body.on("Bip01 Spine");
    m.box(clothes, {0, h * 0.625f, 0}, {0.075f * h, 0.075f * h, w * 0.4f});
    body.on("Bip01 Spine2");
    m.box(clothes, {0, h * 0.765f, 0}, {0.08f * h, 0.065f * h, w / 2});
    body.on("Bip01 Head");
    m.box(skin, {0, h * 0.915f, 0}, {0.055f * h, 0.075f * h, 0.05f * h});
    if (dress == Dress::Viking)
        m.cone(Metal, {0, h * 0.97f, 0}, 0.065f * h, 0.07f * h, 8);
    for (const char* side : {"L", "R"}) {
        const float z = side[0] == 'L' ? arm : -arm;
        body.on(std::string("Bip01 ") + side + " UpperArm");
        m.box(clothes, {0, h * 0.645f, z}, {0.03f * h, 0.155f * h, 0.03f * h});
        body.on(std::string("Bip01 ") + side + " Hand");
        m.box(skin, {0, h * 0.45f, z}, {0.025f * h, 0.025f * h, 0.02f * h});
    }
}

// A bow: the grip, two limbs from it to their tips, the string and a nocked arrow.
void bow(Model& m) {
    Body body(m, "bow");
    const float l = body.kind.length, w = body.kind.width;
    body.on("root");
    m.box(Wood, {0, 0, 0}, {w, l * 0.1f, w});
    body.on("limb_top");
    m.box(Wood, {-w, l * 0.3f, 0}, {w * 0.6f, l * 0.2f, w * 0.6f}, 0.0f);
    body.on("limb_bottom");
    m.box(Wood, {-w, -l * 0.3f, 0}, {w * 0.6f, l * 0.2f, w * 0.6f}, 0.0f);
    body.on("String");
    m.box(Cloth, {-w * 2, 0, 0}, {0.004f, l * 0.5f, 0.004f});
}

// A bird with its wings spread (the clips fold them), a beak and a tail.
void bird(Model& m, const char* kindName, uint32_t feathers, uint32_t beak) {
    Body body(m, kindName);
    const float l = body.kind.length, h = body.kind.height, span = body.kind.width;
    body.on("body");
    m.box(feathers, {0, h / 2, 0}, {l * 0.35f, h / 2, h * 0.4f});
    body.on("head");
    m.box(feathers, {l * 0.42f, h * 0.75f, 0}, {l * 0.1f, h * 0.25f, h * 0.22f});
    m.box(beak, {l * 0.56f, h * 0.72f, 0}, {l * 0.06f, h * 0.08f, h * 0.08f});
    for (const char* wing : {"wing_l", "wing_r"}) {
        const brkchars::Joint& joint = body.on(wing);
        const float half = (span / 2 - h / 2) / 2, z = joint.z > 0 ? h / 2 + half : -h / 2 - half;
        m.box(feathers, {0, h * 0.7f, z}, {l * 0.18f, 0.015f, half});
    }
    body.on("tail");
    m.box(feathers, {-l * 0.5f, h / 2, 0}, {l * 0.12f, 0.015f, l * 0.1f});
}

// A small fish swimming along +x: a tapered body, a tail fin and a back fin, centred on the
// origin so that it turns about its middle.
void seaFish(Model& m) {
    m.box(Metal, {0.05f, 0, 0}, {0.18f, 0.06f, 0.04f});
    m.box(Metal, {0.25f, 0, 0}, {0.05f, 0.04f, 0.03f});
    m.polygon(Dark, {{-0.13f, 0, 0}, {-0.3f, -0.09f, 0}, {-0.3f, 0.09f, 0}}, {{1, 0.5f}, {0, 1}, {0, 0}});
    m.polygon(Dark, {{-0.13f, 0, 0}, {-0.3f, 0.09f, 0}, {-0.3f, -0.09f, 0}}, {{1, 0.5f}, {0, 0}, {0, 1}});
    m.polygon(Dark, {{-0.05f, 0.06f, 0}, {0.1f, 0.06f, 0}, {0.0f, 0.12f, 0}}, {{0, 1}, {1, 1}, {0.5f, 0}});
}

void tool(Model& m, V3 headHalf, uint32_t headMaterial, float headTurn) {
    m.cylinder(Wood, {0, 0, 0}, {0, 1, 0}, 0.025f, 0.8f, 6);
    m.box(headMaterial, {0, 0.8f, 0}, headHalf, headTurn);
}

// Rows of stalks 0.06 wide (the width shaders/stalks.hlsl fades by).
void field(Model& m, float height, uint32_t material, float density) {
    const int rows = static_cast<int>(4 * density);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < rows; ++j)
            m.box(material,
                  {-0.4f + 0.8f * i / std::max(1, rows - 1), height / 2,
                   -0.4f + 0.8f * j / std::max(1, rows - 1)},
                  {0.03f, height / 2, 0.03f}, 0.4f * (i + j));
}

void cabbage(Model& m, float size, bool leavesOnly) {
    for (float x : {-0.25f, 0.25f})
        for (float z : {-0.25f, 0.25f}) {
            m.cylinder(Leaves, {x, 0, z}, {0, 1, 0}, size, size * 0.8f, 8);
            if (!leavesOnly)
                m.cone(Food, {x, size * 0.8f, z}, size * 0.9f, size * 0.5f, 8);
        }
}

using Maker = std::function<void(Model&)>;

// Every model of the game by its path under models/ without extension.
const std::map<std::string, Maker>& catalogue() {
    static const std::map<std::string, Maker> models = {
        // Buildings: footprints as their prefabs' pivots set them.
        {"buildings/house", [](Model& m) { house(m, 3.0f, 3.0f, 2.0f, 1.4f); }},
        {"buildings/house_1",
         [](Model& m) {
             m.box(Stone, {0, 0.1f, 0}, {1.5f, 0.1f, 1.5f});
             for (float x : {-1.4f, 1.4f})
                 for (float z : {-1.4f, 1.4f})
                     m.box(Wood, {x, 1.0f, z}, {0.08f, 1.0f, 0.08f});
         }},
        {"buildings/house_2",
         [](Model& m) {
             house(m, 3.0f, 3.0f, 2.0f, 0.0f);
             m.box(Wood, {0, 3.3f, 0}, {1.7f, 0.06f, 0.06f}); // the ridge beam, waiting for its roof
             for (float x : {-1.5f, 1.5f})
                 m.box(Wood, {x, 2.65f, 0}, {0.06f, 0.65f, 0.06f});
         }},
        {"buildings/big_house",
         [](Model& m) {
             house(m, 4.0f, 4.0f, 3.0f, 2.0f);
             m.box(Stone, {1.2f, 4.2f, 0.8f}, {0.25f, 0.8f, 0.25f});
         }},
        {"buildings/barn",
         [](Model& m) {
             house(m, 5.0f, 3.6f, 2.6f, 2.2f);
             m.box(Dark, {0, 1.0f, -1.82f}, {1.0f, 1.0f, 0.02f});
         }},
        {"buildings/woodcutter",
         [](Model& m) {
             house(m, 2.6f, 2.4f, 1.8f, 1.2f);
             for (int i = 0; i < 3; ++i)
                 m.cylinder(Wood, {-1.0f, 0.15f + 0.28f * i, 1.8f}, {1, 0, 0}, 0.14f, 2.0f, 8);
         }},
        {"buildings/gatherer",
         [](Model& m) {
             house(m, 2.2f, 2.0f, 1.5f, 1.1f);
             // A basket of berries by the door and a berry bush beside the hut.
             m.cylinder(Wood, {0.75f, 0, -1.45f}, {0, 1, 0}, 0.3f, 0.35f, 10);
             for (int i = 0; i < 5; ++i) {
                 const float angle = static_cast<float>(i) * 1.2566f;
                 m.cone(Food, {0.75f + 0.15f * std::cos(angle), 0.35f, -1.45f + 0.15f * std::sin(angle)},
                        0.09f, 0.12f, 6);
             }
             m.cylinder(Leaves, {-1.5f, 0, 0.6f}, {0, 1, 0}, 0.45f, 0.6f, 10);
             m.cone(Leaves, {-1.5f, 0.6f, 0.6f}, 0.45f, 0.35f, 10);
             for (float z : {0.35f, 0.85f})
                 m.cone(Food, {-1.95f, 0.45f, z}, 0.07f, 0.1f, 6);
         }},
        {"buildings/herbalist",
         [](Model& m) {
             house(m, 2.2f, 2.0f, 1.5f, 1.1f);
             // A rack of drying herb bundles by the door and a herb bed beside the hut.
             for (float x : {0.45f, 1.05f})
                 m.box(Wood, {x, 0.45f, -1.45f}, {0.04f, 0.45f, 0.04f});
             m.box(Wood, {0.75f, 0.88f, -1.45f}, {0.36f, 0.03f, 0.03f});
             for (int i = 0; i < 4; ++i)
                 m.cone(Leaves, {0.5f + 0.17f * static_cast<float>(i), 0.55f, -1.45f}, 0.07f, 0.3f, 6);
             m.box(Dark, {-1.5f, 0.05f, 0.6f}, {0.4f, 0.05f, 0.7f});
             for (float z : {0.1f, 0.6f, 1.1f})
                 m.cone(Leaves, {-1.5f, 0.1f, z}, 0.2f, 0.3f, 7);
         }},
        {"buildings/fisher",
         [](Model& m) {
             house(m, 2.2f, 2.0f, 1.5f, 1.0f);
             // A drying rack with its catch beside the hut, and a boat turned over behind it.
             for (float x : {1.35f, 2.15f})
                 m.box(Wood, {x, 0.65f, -0.2f}, {0.05f, 0.65f, 0.05f});
             m.box(Wood, {1.75f, 1.28f, -0.2f}, {0.45f, 0.03f, 0.03f});
             for (float x : {1.5f, 1.75f, 2.0f})
                 m.box(Metal, {x, 1.05f, -0.2f}, {0.04f, 0.18f, 0.02f});
             m.box(Wood, {-0.3f, 0.18f, 1.6f}, {0.9f, 0.18f, 0.3f});
             m.box(Cloth, {-1.5f, 0.02f, -1.3f}, {0.4f, 0.02f, 0.3f});
         }},
        {"buildings/hunter",
         [](Model& m) {
             house(m, 2.2f, 2.0f, 1.5f, 1.0f);
             // A hide stretched on a frame beside the lodge, and two spears standing by its door.
             for (float x : {1.35f, 2.25f})
                 m.box(Wood, {x, 0.75f, 0.3f}, {0.05f, 0.75f, 0.05f});
             m.box(Wood, {1.8f, 1.45f, 0.3f}, {0.5f, 0.03f, 0.03f});
             m.box(Fur, {1.8f, 0.95f, 0.3f}, {0.38f, 0.45f, 0.02f});
             for (float x : {0.6f, 0.75f})
                 m.box(Wood, {x, 0.8f, -1.08f}, {0.02f, 0.8f, 0.02f}, 0.15f);
             m.box(Cloth, {-1.5f, 0.02f, -1.3f}, {0.4f, 0.02f, 0.3f});
         }},
        {"buildings/quarry",
         [](Model& m) {
             m.box(Stone, {0, 0.6f, 0}, {1.6f, 0.6f, 1.2f}, 0.2f);
             m.box(Stone, {1.0f, 1.4f, 0.4f}, {0.6f, 0.4f, 0.5f}, 0.7f);
             m.box(Wood, {-1.2f, 1.5f, -1.0f}, {0.08f, 1.5f, 0.08f});
         }},
        {"buildings/field_sign",
         [](Model& m) {
             m.box(Wood, {0, 0.7f, 0}, {0.05f, 0.7f, 0.05f});
             m.box(Wood, {0, 1.3f, -0.06f}, {0.4f, 0.25f, 0.02f});
         }},
        {"buildings/pasture_gate",
         [](Model& m) {
             for (float x : {-1.2f, 1.2f})
                 m.box(Wood, {x, 0.7f, 0}, {0.08f, 0.7f, 0.08f});
             for (float y : {0.5f, 1.1f})
                 m.box(Wood, {0, y, 0}, {1.2f, 0.05f, 0.04f});
         }},
        {"buildings/smithy",
         [](Model& m) {
             house(m, 3.2f, 2.2f, 2.2f, 1.3f, Stone);
             m.box(Stone, {-1.0f, 3.0f, 0.5f}, {0.3f, 1.2f, 0.3f});
             m.box(Metal, {1.0f, 0.4f, -1.6f}, {0.4f, 0.4f, 0.25f});
         }},
        {"buildings/woodshed",
         [](Model& m) {
             // An open shed: posts under a thatched roof, a plank back wall, split wood stacked
             // inside, and a chopping block with its axe in front.
             for (float x : {-1.1f, 1.1f})
                 for (float z : {-0.9f, 0.9f})
                     m.box(Wood, {x, 0.9f, z}, {0.07f, 0.9f, 0.07f});
             m.prism(Thatch, {0, 1.8f, 0}, 1.35f, 1.15f, 0.6f);
             m.box(Wood, {0, 0.9f, 0.95f}, {1.1f, 0.9f, 0.04f});
             for (int row = 0; row < 5; ++row)
                 for (int i = 0; i < 9; ++i)
                     m.cylinder(Wood, {-0.88f + 0.22f * i + 0.05f * (row % 2), 0.1f + 0.2f * row, 0.3f}, {0, 0, 1},
                                0.1f, 0.55f, 5);
             m.cylinder(Wood, {0.6f, 0, -1.35f}, {0, 1, 0}, 0.25f, 0.45f, 10);
             m.box(Wood, {0.72f, 0.75f, -1.35f}, {0.025f, 0.32f, 0.025f}, 0.0f);
             m.box(Metal, {0.72f, 0.47f, -1.35f}, {0.09f, 0.05f, 0.02f});
             m.cylinder(Wood, {-0.9f, 0.13f, -1.4f}, {0.958f, 0, 0.287f}, 0.13f, 0.7f, 7);
         }},
        {"buildings/hospital",
         [](Model& m) {
             house(m, 3.0f, 3.0f, 2.2f, 1.4f, Stone);
             // A cloth banner over the door and benches for the sick on either side of it.
             m.box(Cloth, {0, 1.55f, -1.53f}, {0.3f, 0.3f, 0.02f});
             for (float x : {-1.0f, 1.0f})
                 m.box(Wood, {x, 0.25f, -1.9f}, {0.4f, 0.05f, 0.15f});
         }},
        {"buildings/well",
         [](Model& m) {
             m.cylinder(Stone, {0, 0, 0}, {0, 1, 0}, 0.8f, 0.8f, 14);
             for (float x : {-0.7f, 0.7f})
                 m.box(Wood, {x, 1.2f, 0}, {0.06f, 1.2f, 0.06f});
             m.prism(Thatch, {0, 2.2f, 0}, 1.0f, 0.9f, 0.7f);
         }},
        {"buildings/harbor",
         [](Model& m) {
             m.box(Wood, {0, 0.3f, 0}, {2.5f, 0.1f, 1.8f});
             for (float x : {-2.3f, 0.0f, 2.3f})
                 for (float z : {-1.6f, 1.6f})
                     m.cylinder(Wood, {x, -1.5f, z}, {0, 1, 0}, 0.12f, 1.9f, 8);
             house(m, 2.0f, 1.6f, 1.6f, 1.0f);
         }},
        {"buildings/traveler",
         [](Model& m) {
             m.cone(Cloth, {0, 0, 0}, 1.4f, 2.6f, 8);
             m.cylinder(Wood, {0, 0, 0}, {0, 1, 0}, 0.05f, 3.0f, 6);
         }},
        {"buildings/traveler_ship",
         [](Model& m) {
             m.prism(Wood, {0, 1.0f, 0}, 3.5f, 1.1f, -1.0f);
             m.box(Wood, {0, 1.05f, 0}, {3.2f, 0.05f, 1.0f});
             m.cylinder(Wood, {0, 1.0f, 0}, {0, 1, 0}, 0.1f, 5.0f, 8);
             m.box(Cloth, {0.1f, 3.8f, 0}, {0.02f, 1.2f, 1.2f});
         }},
        {"buildings/house_ruin",
         [](Model& m) {
             m.box(Stone, {0, 0.1f, 0}, {1.5f, 0.1f, 1.5f});
             m.box(Wood, {-1.4f, 0.5f, 0}, {0.1f, 0.5f, 1.4f});
             m.box(Wood, {0.3f, 0.3f, 1.4f}, {1.1f, 0.3f, 0.1f});
             m.box(Wood, {0.5f, 0.15f, -0.4f}, {0.9f, 0.06f, 0.08f}, 0.6f);
         }},
        {"buildings/house_burned",
         [](Model& m) {
             house(m, 3.0f, 3.0f, 1.6f, 0.0f, Dark);
             m.box(Dark, {0.2f, 1.8f, 0}, {1.6f, 0.06f, 0.08f}, 0.3f);
         }},
        {"objects/SeaFish", seaFish},
        {"objects/Tornado",
         [](Model& m) {
             m.lathe(Cloth, {0, 0, 0}, {0, 1, 0}, 0.6f, 6.0f, 30.0f, 16);
         }},
        // Trees and plants.
        {"trees/pine", [](Model& m) { tree(m, 2.0f, 1.8f, 7.0f, true); }},
        {"trees/pine_small", [](Model& m) { tree(m, 0.8f, 0.8f, 3.0f, true); }},
        {"trees/birch", [](Model& m) { tree(m, 3.0f, 1.5f, 4.5f, false); }},
        {"trees/birch_small", [](Model& m) { tree(m, 1.2f, 0.7f, 2.0f, false); }},
        {"trees/apple", [](Model& m) { tree(m, 1.4f, 1.6f, 2.4f, false); }},
        {"trees/apple_young", [](Model& m) { tree(m, 0.7f, 0.7f, 1.2f, false); }},
        {"trees/apple_ripe",
         [](Model& m) {
             tree(m, 1.4f, 1.6f, 2.4f, false);
             for (int i = 0; i < 8; ++i)
                 m.box(Food, turnY({1.55f, 2.0f + 0.1f * (i % 3), 0}, pi * i / 4), {0.08f, 0.08f, 0.08f});
         }},
        {"trees/apple_stump",
         [](Model& m) {
             m.cylinder(Wood, {0, 0, 0}, {0, 1, 0}, 0.22f, 0.4f, 10);
         }},
        {"plants/berry_bush",
         [](Model& m) {
             m.cone(Leaves, {0, 0, 0}, 0.7f, 1.0f, 9);
             m.cylinder(Leaves, {0, 0, 0}, {0, 1, 0}, 0.55f, 0.5f, 9);
         }},
        {"plants/herbs", [](Model& m) { field(m, 0.25f, Stalks, 0.75f); }},
        // Water decorations of a new level.
        {"tree/Sedge_01", reeds},
        {"tree/Lilies_01", [](Model& m) { lilies(m, 1); }},
        {"tree/Lilies_02", [](Model& m) { lilies(m, 2); }},
        {"tree/Lilies_03", [](Model& m) { lilies(m, 3); }},
        {"tree/Lilies_04", [](Model& m) { lilies(m, 4); }},
        {"plants/grass", [](Model& m) { field(m, 0.4f, Stalks, 1.0f); }},
        {"plants/wheat_a", [](Model& m) { field(m, 0.3f, Leaves, 1.0f); }},
        {"plants/wheat_b", [](Model& m) { field(m, 0.8f, Leaves, 1.25f); }},
        {"plants/wheat_r", [](Model& m) { field(m, 1.1f, Food, 1.25f); }},
        {"plants/wheat_h", [](Model& m) { field(m, 0.15f, Food, 1.25f); }},
        {"plants/wheat_c", [](Model& m) { field(m, 0.06f, Dark, 1.0f); }},
        {"plants/rye_a", [](Model& m) { field(m, 0.35f, Leaves, 1.0f); }},
        {"plants/rye_b", [](Model& m) { field(m, 0.9f, Leaves, 1.5f); }},
        {"plants/rye_r", [](Model& m) { field(m, 1.3f, Food, 1.5f); }},
        {"plants/rye_h", [](Model& m) { field(m, 0.18f, Food, 1.5f); }},
        {"plants/rye_c", [](Model& m) { field(m, 0.07f, Dark, 1.0f); }},
        {"plants/cabbage_a", [](Model& m) { cabbage(m, 0.1f, true); }},
        {"plants/cabbage_r", [](Model& m) { cabbage(m, 0.2f, false); }},
        {"plants/cabbage_h", [](Model& m) { cabbage(m, 0.06f, true); }},
        {"plants/cabbage_c", [](Model& m) { cabbage(m, 0.03f, true); }},
        // Rocks.
        {"rocks/rock_a",
         [](Model& m) {
             m.box(Stone, {0, 0.6f, 0}, {1.2f, 0.6f, 0.9f}, 0.4f);
             m.box(Stone, {0.5f, 1.2f, 0.2f}, {0.6f, 0.4f, 0.5f}, 1.1f);
             m.box(Stone, {-0.8f, 0.3f, 0.6f}, {0.4f, 0.3f, 0.4f}, 0.2f);
         }},
        {"rocks/ore",
         [](Model& m) {
             m.box(Stone, {0, 0.7f, 0}, {1.4f, 0.7f, 1.1f}, 0.3f);
             for (int i = 0; i < 5; ++i)
                 m.box(Metal, turnY({1.0f, 0.4f + 0.2f * i, 0.3f}, 1.2f * i), {0.2f, 0.15f, 0.2f}, 0.5f * i);
         }},
        {"rocks/coal",
         [](Model& m) {
             m.box(Stone, {0, 0.6f, 0}, {1.2f, 0.6f, 0.9f}, 0.6f);
             for (int i = 0; i < 4; ++i)
                 m.box(Dark, turnY({0.9f, 0.3f + 0.25f * i, 0.2f}, 1.5f * i), {0.35f, 0.2f, 0.3f}, 0.4f * i);
         }},
        {"rocks/clay",
         [](Model& m) {
             m.cylinder(Food, {0, 0, 0}, {0, 1, 0}, 1.6f, 0.3f, 14);
         }},
        // Resource piles.
        {"res/logs",
         [](Model& m) {
             pile(m, Item::Log, Wood, {0.3f, 0.3f, 0.3f}, 9);
         }},
        {"res/logs_carry",
         [](Model& m) {
             pile(m, Item::Log, Wood, {0.25f, 0.25f, 0.25f}, 2);
         }},
        {"res/firewood",
         [](Model& m) {
             pile(m, Item::Bundle, Wood, {0.4f, 0.1f, 0.1f}, 12);
         }},
        {"res/coal",
         [](Model& m) {
             pile(m, Item::Block, Dark, {0.15f, 0.12f, 0.15f}, 16);
         }},
        {"res/planks",
         [](Model& m) {
             pile(m, Item::Board, Wood, {1.2f, 0.05f, 0.25f}, 4);
         }},
        {"res/stone",
         [](Model& m) {
             pile(m, Item::Block, Stone, {0.35f, 0.3f, 0.35f}, 6);
         }},
        {"res/ore",
         [](Model& m) {
             pile(m, Item::Block, Metal, {0.25f, 0.2f, 0.25f}, 7);
         }},
        {"res/iron",
         [](Model& m) {
             pile(m, Item::Board, Metal, {0.3f, 0.08f, 0.12f}, 10);
         }},
        {"res/clay",
         [](Model& m) {
             pile(m, Item::Block, Food, {0.3f, 0.15f, 0.3f}, 5);
         }},
        {"res/hay",
         [](Model& m) {
             m.prism(Thatch, {0, 0, 0}, 0.6f, 0.5f, 0.8f);
         }},
        {"res/herbs",
         [](Model& m) {
             pile(m, Item::Bundle, Leaves, {0.25f, 0.06f, 0.06f}, 6);
         }},
        {"res/wheat",
         [](Model& m) {
             pile(m, Item::Sack, Cloth, {0.35f, 0.5f, 0.35f}, 4);
         }},
        {"res/berries",
         [](Model& m) {
             pile(m, Item::Jar, Food, {0.2f, 0.2f, 0.2f}, 4);
         }},
        {"res/apples",
         [](Model& m) {
             pile(m, Item::Block, Food, {0.1f, 0.1f, 0.1f}, 12);
         }},
        {"res/vegetables",
         [](Model& m) {
             pile(m, Item::Jar, Leaves, {0.22f, 0.18f, 0.22f}, 5);
         }},
        {"res/bread",
         [](Model& m) {
             pile(m, Item::Sack, Food, {0.25f, 0.12f, 0.25f}, 6);
         }},
        {"res/meat",
         [](Model& m) {
             pile(m, Item::Block, Food, {0.3f, 0.12f, 0.2f}, 4);
         }},
        {"res/fish",
         [](Model& m) {
             pile(m, Item::Bundle, Metal, {0.4f, 0.06f, 0.1f}, 5);
         }},
        {"res/milk",
         [](Model& m) {
             pile(m, Item::Jar, Cloth, {0.25f, 0.45f, 0.25f}, 3);
         }},
        {"res/furs",
         [](Model& m) {
             pile(m, Item::Board, Fur, {0.7f, 0.05f, 0.5f}, 5);
         }},
        {"res/tools",
         [](Model& m) {
             pile(m, Item::Bundle, Metal, {0.6f, 0.05f, 0.08f}, 5);
         }},
        {"res/clothes",
         [](Model& m) {
             pile(m, Item::Board, Cloth, {0.5f, 0.06f, 0.4f}, 4);
         }},
        {"res/fur_coat",
         [](Model& m) {
             pile(m, Item::Board, Fur, {0.5f, 0.08f, 0.4f}, 3);
         }},
        {"res/medicine",
         [](Model& m) {
             pile(m, Item::Jar, Stone, {0.12f, 0.2f, 0.12f}, 6);
         }},
        // Tools in the hand.
        {"props/axe",
         [](Model& m) {
             tool(m, {0.12f, 0.06f, 0.02f}, Metal, 0.0f);
         }},
        {"props/pickaxe",
         [](Model& m) {
             tool(m, {0.25f, 0.03f, 0.03f}, Metal, 0.0f);
         }},
        {"props/sickle",
         [](Model& m) {
             tool(m, {0.18f, 0.015f, 0.03f}, Metal, 0.0f);
             m.box(Metal, {0.17f, 0.72f, 0}, {0.015f, 0.08f, 0.03f});
         }},
        {"props/hammer",
         [](Model& m) {
             tool(m, {0.08f, 0.05f, 0.05f}, Metal, 0.0f);
         }},
        // The hunter's spear, held at the end of its shaft, pointing along +y.
        {"objects/tools-pike-01",
         [](Model& m) {
             m.cylinder(Wood, {0, -0.4f, 0}, {0, 1, 0}, 0.02f, 1.8f, 6);
             m.cone(Metal, {0, 1.4f, 0}, 0.04f, 0.22f, 6);
         }},
        // Characters: skinned, their bones the joints of tools/brk-characters.h.
        {"animals/deer", [](Model& m) { fourLegs(m, "deer", Fur); }},
        {"animals/wolf", [](Model& m) { fourLegs(m, "wolf", Dark); }},
        {"animals/sheep", [](Model& m) { fourLegs(m, "sheep", Cloth); }},
        {"animals/sheep_b", [](Model& m) { fourLegs(m, "sheep", Food, 1.15f); }},
        {"animals/cow", [](Model& m) { fourLegs(m, "cow", Fur); }},
        {"animals/crow", [](Model& m) { bird(m, "crow", Dark, Dark); }},
        {"animals/gull", [](Model& m) { bird(m, "gull", Cloth, Food); }},
        {"objects/bow", bow},
        // The arrow shot from the bow, pointing along +x from its tail.
        {"objects/arrow",
         [](Model& m) {
             m.box(Wood, {0.35f, 0, 0}, {0.35f, 0.006f, 0.006f});
             m.box(Metal, {0.72f, 0, 0}, {0.03f, 0.012f, 0.012f});
         }},
        {"people/man", [](Model& m) { twoLegs(m, "man", Dress::Man); }},
        {"people/woman", [](Model& m) { twoLegs(m, "woman", Dress::Woman); }},
        {"people/viking", [](Model& m) { twoLegs(m, "viking", Dress::Viking); }},
    };
    return models;
}

std::string prefabText(const std::string& name, const Model& model) {
    std::ostringstream text;
    text << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<model res=\"models/" << name << ".mdl\">\n";
    std::set<uint32_t> used;
    for (const Part& part : model.parts)
        used.insert(part.material);
    for (uint32_t material : used)
        text << "  <mat id=\"" << material + 1 << "\" res=\"" << materialFiles[material] << "\"/>\n";
    text << "</model>\n";
    return text.str();
}

bool writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out);
}

// The model paths ("models/<name>.mdl") that the data's prefab files name.
bool checkDataPrefabs(const fs::path& data) {
    bool good = true;
    const std::regex res("<model[^>]*\\bres=\"models/([^\"]+)\\.mdl\"");
    for (const auto& entry : fs::recursive_directory_iterator(data)) {
        if (entry.path().extension() != ".prefab")
            continue;
        std::ifstream in(entry.path());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::smatch found;
        if (!std::regex_search(text, found, res) || !catalogue().count(found[1].str())) {
            std::cerr << "brk-gen-models: " << entry.path() << " names no model of the catalogue\n";
            good = false;
        }
    }
    return good;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: brk-gen-models <data models folder> <out folder>\n";
        return 2;
    }
    const fs::path data = argv[1], out = argv[2];
    if (!checkDataPrefabs(data))
        return 1;
    for (const auto& [name, make] : catalogue()) {
        Model model;
        make(model);
        if (!writeFile(out / (name + ".mdl"), modelBytes(model)))
            return 1;
        if (!fs::exists(data / (name + ".prefab")) &&
            !writeFile(out / (name + ".prefab"), prefabText(name, model)))
            return 1;
    }
    return 0;
}
