// Writes skeleton and clip archives from a small text description.
//   brk-animpack [--big-endian] <description> <out folder>
// Description, one statement a line ('#' starts a comment):
//   skeleton <file>                             starts a skeleton, written to <out>/<file>
//   joint <name> <parent|-> [tx ty tz [rx ry rz rw [sx sy sz]]]   its joints, parents first
//   animation <file> <name> <duration>          a clip over the latest skeleton's joints
//   track <joint>                               the joint whose keys follow
//   t|r|s <time> <values>                       a translation (3), rotation (x y z w) or scale (3) key
// A joint without keys of a kind holds its rest value; keys are sorted by time.
//   brk-animpack --characters <out folder>
// writes the game's characters (tools/brk-characters.h) from procedural skeletons: for each
// kind <out>/<name>.skel, clips <out>/<name>_<clip>.anim (idle, walk, run, work, carry, die and
// those the game asks of its build; birds fly first) and the description <out>/<name>.xml
// naming them as "anim/..." with the body prefab.
#include "brk-characters.h"

#include <plat/anim.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace ozz;

namespace {

struct JointLine {
    std::string name;
    int16_t parent = -1;
    math::Transform rest;
};

struct ClipSpec {
    std::string file, name;
    float duration = 0;
    std::vector<animation::Track> tracks;
};

template <class T>
bool writeArchive(const fs::path& out, const std::string& file, const T& object, bool bigEndian) {
    io::MemoryStream stream;
    io::OArchive archive(&stream, bigEndian);
    archive << object;
    const fs::path path = out / file;
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    std::ofstream output(path, std::ios::binary);
    output.write(stream.bytes().data(), static_cast<std::streamsize>(stream.bytes().size()));
    if (!output) {
        std::cerr << "brk-animpack: cannot write " << path << "\n";
        return false;
    }
    return true;
}

class Packer {
public:
    Packer(fs::path out, bool bigEndian) : out_(std::move(out)), bigEndian_(bigEndian) {}

    bool statement(std::istringstream& words, const std::string& word) {
        if (word == "skeleton")
            return finish() && (words >> skeletonFile_) && (joints_.clear(), true);
        if (word == "joint")
            return joint(words);
        if (word == "animation") {
            if (!finish() || joints_.empty())
                return false;
            clip_ = std::make_unique<ClipSpec>();
            clip_->tracks.resize(joints_.size());
            return static_cast<bool>(words >> clip_->file >> clip_->name >> clip_->duration) &&
                   clip_->duration >= 0;
        }
        if (word == "track") {
            std::string name;
            track_ = clip_ && (words >> name) ? indexOf(name) : -1;
            return track_ >= 0;
        }
        if (word == "t" || word == "r" || word == "s")
            return key(words, word[0]);
        return false;
    }

    // Writes the skeleton or clip under construction.
    bool finish() {
        if (!skeletonFile_.empty()) {
            std::vector<std::string> names;
            std::vector<int16_t> parents;
            std::vector<math::Transform> rest;
            for (const JointLine& joint : joints_) {
                names.push_back(joint.name);
                parents.push_back(joint.parent);
                rest.push_back(joint.rest);
            }
            animation::Skeleton skeleton(names, parents, rest);
            if (skeleton.num_joints() != static_cast<int>(joints_.size()) || !write(skeletonFile_, skeleton))
                return false;
            skeletonFile_.clear();
        }
        if (clip_) {
            for (size_t j = 0; j < clip_->tracks.size(); ++j)
                fillRest(clip_->tracks[j], joints_[j].rest);
            animation::Animation clip(clip_->duration, clip_->name, std::move(clip_->tracks));
            const bool written = write(clip_->file, clip);
            clip_.reset();
            track_ = -1;
            return written;
        }
        return true;
    }

private:
    bool joint(std::istringstream& words) {
        JointLine entry;
        std::string parent;
        if (skeletonFile_.empty() || !(words >> entry.name >> parent) || indexOf(entry.name) >= 0)
            return false;
        if (parent != "-") {
            const int index = indexOf(parent);
            if (index < 0)
                return false;
            entry.parent = static_cast<int16_t>(index);
        }
        float v[10] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1};
        int count = 0;
        while (count < 10 && words >> v[count])
            ++count;
        if (count != 0 && count != 3 && count != 7 && count != 10)
            return false;
        entry.rest.translation = {v[0], v[1], v[2]};
        entry.rest.rotation = {v[3], v[4], v[5], v[6]};
        entry.rest.scale = {v[7], v[8], v[9]};
        joints_.push_back(entry);
        return true;
    }

    bool key(std::istringstream& words, char kind) {
        if (track_ < 0)
            return false;
        animation::Track& track = clip_->tracks[static_cast<size_t>(track_)];
        float time = 0, v[4] = {0, 0, 0, 0};
        const int values = kind == 'r' ? 4 : 3;
        if (!(words >> time) || time < 0 || time > clip_->duration)
            return false;
        for (int i = 0; i < values; ++i)
            if (!(words >> v[i]))
                return false;
        if (kind == 't')
            track.translations.push_back({time, {v[0], v[1], v[2]}});
        else if (kind == 's')
            track.scales.push_back({time, {v[0], v[1], v[2]}});
        else
            track.rotations.push_back({time, {v[0], v[1], v[2], v[3]}});
        return true;
    }

    static void fillRest(animation::Track& track, const math::Transform& rest) {
        auto byTime = [](const auto& a, const auto& b) { return a.time < b.time; };
        std::stable_sort(track.translations.begin(), track.translations.end(), byTime);
        std::stable_sort(track.rotations.begin(), track.rotations.end(), byTime);
        std::stable_sort(track.scales.begin(), track.scales.end(), byTime);
        if (track.translations.empty())
            track.translations.push_back({0, rest.translation});
        if (track.rotations.empty())
            track.rotations.push_back({0, rest.rotation});
        if (track.scales.empty())
            track.scales.push_back({0, rest.scale});
    }

    int indexOf(const std::string& name) const {
        for (size_t j = 0; j < joints_.size(); ++j)
            if (joints_[j].name == name)
                return static_cast<int>(j);
        return -1;
    }

    template <class T> bool write(const std::string& file, const T& object) {
        return writeArchive(out_, file, object, bigEndian_);
    }

    fs::path out_;
    bool bigEndian_;
    std::string skeletonFile_;
    std::vector<JointLine> joints_;
    std::unique_ptr<ClipSpec> clip_;
    int track_ = -1;
};

// --- the game's characters ----------------------------------------------------------------------

// One clip of the game's characters: its length, whether it plays once (ramping from the rest
// pose into its end pose) or loops, and how far each part moves.
struct Motion {
    Motion(const char* clip, float seconds, bool oneShot = false)
        : name(clip), duration(seconds), once(oneShot) {}

    const char* name;
    float duration;
    bool once;
    float legs = 0;    // legs swing (radians)
    float arms = 0;    // arms swing against the legs
    float bob = 0;     // the body rises twice a cycle (share of the height)
    float lean = 0;    // the back bends forward
    float nod = 0;     // the head nods
    float work = 0;    // the right arm raised and striking
    float lift = 0;    // both arms forward, held
    float fall = 0;    // the whole body tips onto its side
    float sit = 0;     // hips down, thighs forward
    float look = 0;    // the head turns from side to side
    float flap = 0;    // wings beat
    float draw = 0;    // a bow's string pulled back (share of the draw length)
    float aim = 0;     // a spear raised behind the head and aimed along the other arm, then thrown
    bool rise = false; // a one-shot clip that starts in its end pose and ends at rest
};

Motion walking(const char* name, float duration, float legs, float arms, float bob, float lean = 0) {
    Motion m{name, duration};
    m.legs = legs;
    m.arms = arms;
    m.bob = bob;
    m.lean = lean;
    return m;
}

Motion working(const char* name, float duration, float work, float lean, float nod = 0.1f) {
    Motion m{name, duration};
    m.work = work;
    m.lean = lean;
    m.nod = nod;
    return m;
}

Motion still(const char* name, float duration, float nod, float look = 0) {
    Motion m{name, duration};
    m.bob = 0.004f;
    m.nod = nod;
    m.look = look;
    return m;
}

Motion once(Motion m) {
    m.once = true;
    return m;
}

// The six clips every kind has, then the ones the game asks of each build by name.
std::vector<Motion> motionsOf(brkchars::Build build) {
    using brkchars::Build;
    Motion carry = walking("carry", 1.0f, 0.4f, 0.0f, 0.02f);
    carry.lift = 1.2f;
    Motion die{"die", 1.5f, true};
    die.fall = 1.5f;
    die.nod = 0.4f;
    std::vector<Motion> all;
    if (build == Build::Bow) {
        // At rest, and drawn with the arrow nocked.
        Motion ready{"ready", 1.0f};
        ready.draw = 1.0f;
        return {Motion{"stay", 1.0f}, ready};
    }
    if (build == Build::Bird) {
        Motion fly{"fly", 0.5f};
        fly.flap = 0.9f;
        fly.bob = 0.15f;
        all.push_back(fly);
    }
    const std::vector<Motion> common = {still("idle", 2.0f, 0.06f),
                                        walking("walk", 1.0f, 0.45f, 0.35f, 0.02f),
                                        walking("run", 0.6f, 0.8f, 0.6f, 0.04f, 0.15f),
                                        working("work", 1.2f, 0.9f, 0.15f),
                                        carry,
                                        die};
    all.insert(all.end(), common.begin(), common.end());
    if (build == Build::FourLegs) {
        Motion eat = still("eat", 2.0f, 0.9f);
        eat.lean = 0.1f;
        Motion sleep{"sleep", 2.0f, true};
        sleep.sit = 1.0f;
        sleep.nod = 0.3f;
        all.insert(all.end(), {eat, sleep, still("idle_look", 3.0f, 0.05f, 0.6f)});
    } else if (build == Build::TwoLegs) {
        Motion carryShoulder = walking("carry_shoulder", 1.0f, 0.4f, 0.0f, 0.02f);
        carryShoulder.lift = 2.6f;
        Motion sitDown{"sitdown", 0.8f, true};
        sitDown.sit = 1.0f;
        Motion standUp = sitDown;
        standUp.name = "standup";
        standUp.rise = true;
        Motion sit{"sit", 2.0f};
        sit.sit = 1.0f;
        sit.nod = 0.05f;
        Motion sleep{"sleep", 2.0f, true};
        sleep.fall = 1.5f;
        // Aimed over most of the clip, thrown at its end, when the kill's blow lands.
        Motion hunt{"hunt", 1.2f, true};
        hunt.aim = 1.0f;
        hunt.nod = 0.1f;
        all.insert(all.end(), {still("stay", 2.0f, 0.06f), walking("forward", 1.0f, 0.45f, 0.35f, 0.02f), sit,
                               sitDown, standUp, carryShoulder, working("build", 1.0f, 1.0f, 0.2f),
                               working("craft", 1.0f, 0.7f, 0.25f), working("chop", 1.2f, 1.2f, 0.2f),
                               working("mine", 1.2f, 1.3f, 0.3f), working("harvest", 1.4f, 0.6f, 0.5f, 0.2f),
                               working("beat", 0.8f, 1.0f, 0.1f), hunt,
                               once(working("throw", 1.0f, 1.4f, 0.1f)), still("eat", 2.0f, 0.25f), sleep});
        // Riding: seated, the legs apart.
        Motion skip = sit;
        skip.name = "skip";
        all.push_back(skip);
    }
    return all;
}

math::Quaternion operator*(const math::Quaternion& a, const math::Quaternion& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

math::Quaternion about(char axis, float angle) {
    const float s = std::sin(angle / 2), c = std::cos(angle / 2);
    return axis == 'x'   ? math::Quaternion{s, 0, 0, c}
           : axis == 'y' ? math::Quaternion{0, s, 0, c}
                         : math::Quaternion{0, 0, s, c};
}

// A joint's local transform at phase u (0..1) of a clip; rest is its place relative to its parent.
math::Transform pose(const brkchars::Kind& kind, const brkchars::Joint& joint, math::Float3 rest,
                     const Motion& m, float u) {
    constexpr float pi = 3.14159265f;
    math::Transform t;
    t.translation = rest;
    t.rotation = {joint.qx, joint.qy, joint.qz, joint.qw};
    // Looping clips swing with s (one cycle) and bob with |sin 2 pi u|; one-shot clips ramp
    // smoothly to their end pose (or from it, rising).
    const float s = m.once ? 0.0f : std::sin(2 * pi * u);
    const float c = m.once ? 0.0f : std::cos(2 * pi * u);
    const float up = m.once ? 0.0f : std::fabs(std::sin(2 * pi * u));
    float ramp = m.once ? u * u * (3 - 2 * u) : 1.0f;
    if (m.rise)
        ramp = 1.0f - ramp;
    const float nod = m.once ? m.nod * ramp : m.nod * (0.5f + 0.5f * s);
    // Aiming: the throwing arm rises over the first 30 %, the throw comes in the last 25 %.
    const float raise = std::min(u / 0.3f, 1.0f);
    const float release = u > 0.75f ? (u - 0.75f) / 0.25f : 0.0f;
    const std::string& name = joint.name;
    auto is = [&](const char* other) { return name == other; };
    auto turn = [&](const math::Quaternion& q) { t.rotation = q * t.rotation; };
    const float h = kind.height;
    switch (kind.build) {
    case brkchars::Build::FourLegs: {
        const float legs = brkchars::legHeight(kind);
        if (is("root")) {
            t.translation.y += m.bob * h * up - m.sit * legs * 0.6f * ramp;
            turn(about('x', m.fall * ramp));
        } else if (is("spine")) {
            turn(about('z', -m.lean * (m.once ? ramp : 0.5f + 0.5f * c) + 0.03f * m.legs * s));
        } else if (is("head")) {
            turn(about('y', m.look * s));
            turn(about('z', -nod - 0.3f * m.work * std::fabs(s)));
        } else {
            // Diagonal pairs step together; folded under the body when lying.
            const bool front = name[4] == 'f', pair = (name == "leg_fl" || name == "leg_br");
            const float swing = m.legs * s * (pair ? 1.0f : -1.0f);
            turn(about('z', swing + (front ? 1.0f : -1.0f) * m.sit * 1.2f * ramp));
        }
        break;
    }
    case brkchars::Build::TwoLegs: {
        const bool left = name.find(" L ") != std::string::npos;
        const float side = left ? 1.0f : -1.0f;
        if (is("Bip01")) {
            t.translation.y += m.bob * h * up;
            turn(about('x', m.fall * ramp));
        } else if (is("Bip01 Pelvis")) {
            t.translation.y -= m.sit * 0.22f * h * ramp;
        } else if (is("Bip01 Spine")) {
            turn(about('z', -m.lean * (m.once ? ramp : 0.7f + 0.3f * std::fabs(s))));
            // Leaning back while aiming, forward into the throw.
            turn(about('z', m.aim * (0.15f * raise - 0.45f * release)));
        } else if (is("Bip01 Spine2")) {
            turn(about('y', 0.15f * m.arms * s));
        } else if (is("Bip01 Head")) {
            turn(about('z', -nod));
        } else if (name.find("Thigh") != std::string::npos) {
            turn(about('z', side * m.legs * s + m.sit * 1.45f * ramp));
        } else if (name.find("UpperArm") != std::string::npos) {
            float angle = -side * m.arms * s + m.lift * (m.once ? ramp : 1.0f);
            if (!left && m.work > 0)
                angle = m.once ? m.work * 2.0f * ramp : 1.3f + m.work * (0.5f + 0.5f * s);
            if (left && m.work > 0)
                angle += 0.4f * m.work;
            // The spear arm up and back, then forward; the other arm points at the prey.
            if (m.aim > 0)
                angle = left ? m.aim * 1.4f * raise * (1.0f - 0.5f * release)
                             : m.aim * (3.0f * raise - 1.6f * release);
            turn(about('z', angle));
        }
        break;
    }
    case brkchars::Build::Bow:
        // Drawn: the string and the arrow back by the draw length, the limbs bent back.
        if (is("String")) {
            t.translation.x -= m.draw * kind.height;
        } else if (is("limb_top") || is("limb_bottom")) {
            turn(about('z', (is("limb_top") ? 0.35f : -0.35f) * m.draw));
        }
        break;
    case brkchars::Build::Bird:
        if (is("root")) {
            t.translation.y += m.bob * h * s;
            turn(about('x', m.fall * ramp));
        } else if (is("body")) {
            turn(about('z', 0.5f * m.legs * s - m.lean));
        } else if (is("head")) {
            turn(about('z', -nod));
        } else if (is("wing_l") || is("wing_r")) {
            // Folded along the body unless beating.
            const float sign = is("wing_l") ? 1.0f : -1.0f;
            const float beat = m.flap > 0 ? m.flap * s : 1.2f + 0.1f * m.legs * s;
            turn(about('x', sign * beat));
        } else if (is("tail")) {
            turn(about('z', 0.2f * m.flap * c));
        }
        break;
    }
    return t;
}

bool writeCharacters(const fs::path& out) {
    constexpr int keys = 16;
    for (const brkchars::Kind& kind : brkchars::kinds()) {
        const std::vector<brkchars::Joint> joints = brkchars::joints(kind);
        std::vector<std::string> names;
        std::vector<int16_t> parents;
        std::vector<math::Transform> rest;
        std::vector<math::Float3> places;
        for (const brkchars::Joint& joint : joints) {
            names.push_back(joint.name);
            parents.push_back(static_cast<int16_t>(joint.parent));
            math::Float3 place{joint.x, joint.y, joint.z};
            if (joint.parent >= 0) {
                const brkchars::Joint& parent = joints[static_cast<size_t>(joint.parent)];
                place = {joint.x - parent.x, joint.y - parent.y, joint.z - parent.z};
            }
            places.push_back(place);
            math::Transform t;
            t.translation = place;
            t.rotation = {joint.qx, joint.qy, joint.qz, joint.qw};
            rest.push_back(t);
        }
        const std::string name = kind.name;
        if (!writeArchive(out, name + ".skel", animation::Skeleton(names, parents, rest), false))
            return false;
        std::string xml = "<skeleton>anim/" + name + ".skel</skeleton>\n<prefab>" + kind.prefab +
                          "</prefab>\n<animations>\n";
        for (const Motion& motion : motionsOf(kind.build)) {
            std::vector<animation::Track> tracks(joints.size());
            for (int k = 0; k <= keys; ++k) {
                const float u = static_cast<float>(k) / keys;
                for (size_t j = 0; j < joints.size(); ++j) {
                    const math::Transform t = pose(kind, joints[j], places[j], motion, u);
                    tracks[j].translations.push_back({motion.duration * u, t.translation});
                    tracks[j].rotations.push_back({motion.duration * u, t.rotation});
                    if (k == 0)
                        tracks[j].scales.push_back({0, t.scale});
                }
            }
            const std::string file = name + "_" + motion.name + ".anim";
            if (!writeArchive(out, file,
                              animation::Animation(motion.duration, motion.name, std::move(tracks)), false))
                return false;
            xml += std::string("  <animation name=\"") + motion.name + "\" file=\"anim/" + file + "\"/>\n";
        }
        xml += "</animations>\n";
        std::ofstream description(out / (name + ".xml"), std::ios::binary);
        description << xml;
        if (!description)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "--characters") {
        std::error_code error;
        fs::create_directories(args[1], error);
        return writeCharacters(args[1]) ? 0 : 1;
    }
    bool bigEndian = false;
    if (!args.empty() && args.front() == "--big-endian") {
        bigEndian = true;
        args.erase(args.begin());
    }
    if (args.size() != 2) {
        std::cerr << "usage: brk-animpack [--big-endian] <description> <out folder>\n";
        return 2;
    }
    std::ifstream input(args[0]);
    if (!input) {
        std::cerr << "brk-animpack: cannot read " << args[0] << "\n";
        return 1;
    }
    Packer packer(args[1], bigEndian);
    std::string line;
    for (int number = 1; std::getline(input, line); ++number) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string word;
        if (!(words >> word))
            continue;
        std::string rest;
        if (!packer.statement(words, word) || (words >> rest)) {
            std::cerr << args[0] << ":" << number << ": bad statement: " << line << "\n";
            return 1;
        }
    }
    return packer.finish() ? 0 : 1;
}
