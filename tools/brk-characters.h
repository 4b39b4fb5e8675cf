// The game's animated characters as brk-animpack and brk-gen-models both make them: each
// kind's body prefab, build and sizes, and its joints (parents first, places in model space;
// the rest pose turns no joint but the people's heads). Bodies face +x with y up; a kind's
// joints are the bones of its body model, so the model's bones always match the skeleton.
#pragma once

#include <string>
#include <vector>

namespace brkchars {

enum class Build { FourLegs, TwoLegs, Bird, Bow };

struct Kind {
    const char* name;   // the description is anim/<name>.xml
    const char* prefab; // the body, as "models/<folder>/<name>.prefab"
    Build build;
    // Four legs: body length, height to the top of the head, body width. Two legs: height,
    // shoulder width. Birds: body length, body height, wing span. Bows: limb span, draw
    // length, grip thickness.
    float length, height, width;
};

inline const std::vector<Kind>& kinds() {
    static const std::vector<Kind> all = {
        {"deer", "models/animals/deer.prefab", Build::FourLegs, 1.5f, 1.5f, 0.45f},
        {"wolf", "models/animals/wolf.prefab", Build::FourLegs, 1.2f, 0.8f, 0.35f},
        {"sheep", "models/animals/sheep.prefab", Build::FourLegs, 1.1f, 0.9f, 0.6f},
        {"cow", "models/animals/cow.prefab", Build::FourLegs, 2.0f, 1.5f, 0.8f},
        {"man", "models/people/man.prefab", Build::TwoLegs, 0.0f, 1.8f, 0.44f},
        {"woman", "models/people/woman.prefab", Build::TwoLegs, 0.0f, 1.7f, 0.38f},
        {"viking", "models/people/viking.prefab", Build::TwoLegs, 0.0f, 1.9f, 0.52f},
        {"crow", "models/animals/crow.prefab", Build::Bird, 0.45f, 0.14f, 1.0f},
        {"gull", "models/animals/gull.prefab", Build::Bird, 0.55f, 0.16f, 1.3f},
        // The first-person bow: held upright, shooting along +x; its arrow sits on "Arrow".
        {"bow", "models/objects/bow.prefab", Build::Bow, 1.2f, 0.3f, 0.04f},
    };
    return all;
}

inline const Kind* findKind(const std::string& name) {
    for (const Kind& kind : kinds())
        if (name == kind.name)
            return &kind;
    return nullptr;
}

struct Joint {
    std::string name;
    int parent; // -1 for the root
    float x, y, z;
    // The rest turn in model space (a quaternion x, y, z, w); only a joint without children
    // is turned.
    float qx = 0, qy = 0, qz = 0, qw = 1;
};

// Four legs: the legs' tops, where the body box sits.
inline float legHeight(const Kind& kind) {
    return kind.height * 0.45f;
}

// Two legs: the arms hang at this distance from the middle.
inline float armOffset(const Kind& kind) {
    return kind.width / 2 + 0.03f * kind.height;
}

inline std::vector<Joint> joints(const Kind& kind) {
    const float l = kind.length, h = kind.height, w = kind.width;
    switch (kind.build) {
    case Build::FourLegs: {
        const float legs = legHeight(kind);
        return {{"root", -1, 0, 0, 0},
                {"spine", 0, 0, legs, 0},
                {"head", 1, l / 2, h * 0.8f, 0},
                {"leg_fl", 0, l * 0.35f, legs, w * 0.3f},
                {"leg_fr", 0, l * 0.35f, legs, -w * 0.3f},
                {"leg_bl", 0, -l * 0.35f, legs, w * 0.3f},
                {"leg_br", 0, -l * 0.35f, legs, -w * 0.3f}};
    }
    case Build::TwoLegs: {
        const float arm = armOffset(kind);
        return {{"Bip01", -1, 0, 0, 0},
                {"Bip01 Pelvis", 0, 0, h * 0.5f, 0},
                {"Bip01 Spine", 1, 0, h * 0.55f, 0},
                {"Bip01 Spine2", 2, 0, h * 0.7f, 0},
                // Its x axis up and z forward: the first-person eye is placed in this frame.
                {"Bip01 Head", 3, 0, h * 0.83f, 0, 0.5f, 0.5f, 0.5f, 0.5f},
                {"Bip01 L Thigh", 1, 0, h * 0.5f, h * 0.055f},
                {"Bip01 R Thigh", 1, 0, h * 0.5f, -h * 0.055f},
                {"Bip01 L UpperArm", 3, 0, h * 0.8f, arm},
                {"Bip01 R UpperArm", 3, 0, h * 0.8f, -arm},
                {"Bip01 L Hand", 7, 0, h * 0.47f, arm},
                {"Bip01 R Hand", 8, 0, h * 0.47f, -arm}};
    }
    case Build::Bird:
        return {{"root", -1, 0, 0, 0},
                {"body", 0, 0, h / 2, 0},
                {"head", 1, l * 0.4f, h * 0.7f, 0},
                {"wing_l", 1, 0, h * 0.7f, h / 2},
                {"wing_r", 1, 0, h * 0.7f, -h / 2},
                {"tail", 1, -l * 0.4f, h / 2, 0}};
    case Build::Bow:
        // The grip at the origin, the limbs' tips above and below, the string's middle and the
        // nocked arrow's tail behind the grip at rest.
        return {{"root", -1, 0, 0, 0},
                {"limb_top", 0, 0, l * 0.1f, 0},
                {"limb_bottom", 0, 0, -l * 0.1f, 0},
                {"String", 0, -w * 2, 0, 0},
                {"Arrow", 3, -w * 2, 0, 0}};
    }
    return {};
}

} // namespace brkchars
