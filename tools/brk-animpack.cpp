// Writes skeleton and clip archives from a small text description.
//   brk-animpack [--big-endian] <description> <out folder>
// Description, one statement a line ('#' starts a comment):
//   skeleton <file>                             starts a skeleton, written to <out>/<file>
//   joint <name> <parent|-> [tx ty tz [rx ry rz rw [sx sy sz]]]   its joints, parents first
//   animation <file> <name> <duration>          a clip over the latest skeleton's joints
//   track <joint>                               the joint whose keys follow
//   t|r|s <time> <values>                       a translation (3), rotation (x y z w) or scale (3) key
// A joint without keys of a kind holds its rest value; keys are sorted by time.
#include <plat/anim.h>

#include <algorithm>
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

struct JointSpec {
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
            for (const JointSpec& joint : joints_) {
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
        JointSpec spec;
        std::string parent;
        if (skeletonFile_.empty() || !(words >> spec.name >> parent) || indexOf(spec.name) >= 0)
            return false;
        if (parent != "-") {
            const int index = indexOf(parent);
            if (index < 0)
                return false;
            spec.parent = static_cast<int16_t>(index);
        }
        float v[10] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1};
        int count = 0;
        while (count < 10 && words >> v[count])
            ++count;
        if (count != 0 && count != 3 && count != 7 && count != 10)
            return false;
        spec.rest.translation = {v[0], v[1], v[2]};
        spec.rest.rotation = {v[3], v[4], v[5], v[6]};
        spec.rest.scale = {v[7], v[8], v[9]};
        joints_.push_back(spec);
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
    std::vector<JointSpec> joints_;
    std::unique_ptr<ClipSpec> clip_;
    int track_ = -1;
};

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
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
