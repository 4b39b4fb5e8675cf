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
// writes the game's characters from procedural skeletons: for each kind <out>/<name>.skel,
// clips <out>/<name>_<clip>.anim (idle, walk, run, work, carry, die) and the description
// <out>/<name>.xml naming them as "anim/..." with the body prefab.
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
            return static_cast<bool>(words >> clip_->file >> clip_->name >> clip_->duration) && clip_->duration >= 0;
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
        io::MemoryStream stream;
        io::OArchive archive(&stream, bigEndian_);
        archive << object;
        const fs::path path = out_ / file;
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

    fs::path out_;
    bool bigEndian_;
    std::string skeletonFile_;
    std::vector<JointLine> joints_;
    std::unique_ptr<ClipSpec> clip_;
    int track_ = -1;
};

// A four-legged body as the model generator builds it: root on the ground, spine at the top
// of the legs, head at the front; lengths in model units.
struct Kind {
    const char* name;
    const char* prefab;
    float length, height;
};

const Kind kinds[] = {
    {"deer", "models/animals/deer.prefab", 1.5f, 1.5f},
    {"wolf", "models/animals/wolf.prefab", 1.2f, 0.8f},
    {"sheep", "models/animals/sheep.prefab", 1.1f, 0.9f},
    {"cow", "models/animals/cow.prefab", 2.0f, 1.5f},
};

// One clip: the spine swings about z (pitch) and x (roll), the head nods, the body bobs.
struct Motion {
    const char* name;
    float duration, pitch, roll, nod, bob;
    bool once;
};

const Motion motions[] = {
    {"idle", 2.0f, 0.02f, 0.0f, 0.08f, 0.005f, false}, {"walk", 1.0f, 0.06f, 0.04f, 0.12f, 0.03f, false},
    {"run", 0.6f, 0.15f, 0.05f, 0.2f, 0.08f, false},   {"work", 1.5f, 0.1f, 0.0f, 0.5f, 0.0f, false},
    {"carry", 1.0f, 0.08f, 0.03f, 0.05f, 0.02f, false}, {"die", 1.5f, 0.0f, 1.5f, 0.4f, -0.3f, true},
};

math::Quaternion turn(float aboutX, float aboutZ) {
    const float cx = std::cos(aboutX / 2), sx = std::sin(aboutX / 2), cz = std::cos(aboutZ / 2), sz = std::sin(aboutZ / 2);
    return {sx * cz, -sx * sz, cx * sz, cx * cz};
}

bool writeCharacters(const fs::path& out) {
    constexpr int keys = 8;
    for (const Kind& kind : kinds) {
        const float legs = kind.height * 0.45f;
        std::ostringstream text;
        text << "skeleton " << kind.name << ".skel\n"
             << "joint root -\n"
             << "joint spine root 0 " << legs << " 0\n"
             << "joint head spine " << kind.length / 2 << " " << kind.height * 0.8f - legs << " 0\n";
        std::string xml = std::string("<skeleton>anim/") + kind.name + ".skel</skeleton>\n<prefab>" + kind.prefab +
                          "</prefab>\n<animations>\n";
        for (const Motion& motion : motions) {
            const std::string file = std::string(kind.name) + "_" + motion.name + ".anim";
            text << "animation " << file << " " << motion.name << " " << motion.duration << "\n";
            for (const char* joint : {"root", "spine", "head"}) {
                text << "track " << joint << "\n";
                for (int k = 0; k <= keys; ++k) {
                    const float t = motion.duration * static_cast<float>(k) / keys;
                    // A cycle for looping clips, a ramp that ends still for one-shot ones.
                    const float phase = 2 * 3.14159265f * static_cast<float>(k) / keys;
                    const float wave = motion.once ? static_cast<float>(k) / keys : std::sin(phase);
                    const float twice = motion.once ? wave : std::sin(2 * phase);
                    const std::string at = std::to_string(t);
                    if (std::string(joint) == "root") {
                        text << "t " << at << " 0 " << motion.bob * std::fabs(twice) * kind.height << " 0\n";
                    } else if (std::string(joint) == "spine") {
                        const math::Quaternion q = turn(motion.roll * wave, motion.pitch * twice);
                        text << "t " << at << " 0 " << legs << " 0\n"
                             << "r " << at << " " << q.x << " " << q.y << " " << q.z << " " << q.w << "\n";
                    } else {
                        const math::Quaternion q = turn(0, -motion.nod * (motion.once ? wave : 0.5f + 0.5f * wave));
                        text << "r " << at << " " << q.x << " " << q.y << " " << q.z << " " << q.w << "\n";
                    }
                }
            }
            xml += std::string("  <animation name=\"") + motion.name + "\" file=\"anim/" + file + "\"/>\n";
        }
        xml += "</animations>\n";
        Packer packer(out, false);
        std::istringstream lines(text.str());
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream words(line);
            std::string word;
            words >> word;
            if (!packer.statement(words, word)) {
                std::cerr << "brk-animpack: bad generated statement: " << line << "\n";
                return false;
            }
        }
        std::ofstream description(out / (std::string(kind.name) + ".xml"), std::ios::binary);
        description << xml;
        if (!packer.finish() || !description)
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
