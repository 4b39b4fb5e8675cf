// Skeleton and clip archives and character descriptions that tests write into their working
// folder: a rig of named joints (parents first) and clips that move the first joint along x
// at a given speed while the second turns about z.
#pragma once

#include "tests/support/TestFiles.h"

#include <plat/anim.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct RigJoint {
    std::string name;
    int16_t parent = -1;
    float x = 0, y = 0, z = 0;
};

struct RigClip {
    std::string name;
    float duration = 1.0f;
    // Units the root moves along x per second, and the second joint's turn (radians) by the end.
    float rootSpeed = 0.0f;
    float turn = 0.0f;
};

template <class T> std::string archiveBytes(const T& object) {
    ozz::io::MemoryStream stream;
    ozz::io::OArchive archive(&stream);
    archive << object;
    return std::string(stream.bytes().begin(), stream.bytes().end());
}

inline void writeSkeleton(const std::string& path, const std::vector<RigJoint>& joints) {
    std::vector<std::string> names;
    std::vector<int16_t> parents;
    std::vector<ozz::math::Transform> rest;
    for (const RigJoint& joint : joints) {
        names.push_back(joint.name);
        parents.push_back(joint.parent);
        ozz::math::Transform t;
        t.translation = {joint.x, joint.y, joint.z};
        rest.push_back(t);
    }
    writeFile(path, archiveBytes(ozz::animation::Skeleton(names, parents, rest)));
}

// Rotation keys of a turn about z from 0 to `turn`, one key per quarter of the clip.
inline std::vector<ozz::animation::Key<ozz::math::Quaternion>> turnKeys(float duration, float turn) {
    std::vector<ozz::animation::Key<ozz::math::Quaternion>> keys;
    for (int k = 0; k <= 4; ++k) {
        const float angle = turn * static_cast<float>(k) / 4.0f;
        keys.push_back({duration * static_cast<float>(k) / 4.0f, {0, 0, std::sin(angle / 2), std::cos(angle / 2)}});
    }
    return keys;
}

inline void writeClip(const std::string& path, const std::vector<RigJoint>& joints, const RigClip& clip) {
    std::vector<ozz::animation::Track> tracks(joints.size());
    for (size_t j = 0; j < joints.size(); ++j)
        tracks[j].translations.push_back({0, {joints[j].x, joints[j].y, joints[j].z}});
    tracks[0].translations = {{0, {joints[0].x, joints[0].y, joints[0].z}},
                              {clip.duration, {joints[0].x + clip.rootSpeed * clip.duration, joints[0].y, joints[0].z}}};
    if (joints.size() > 1)
        tracks[1].rotations = turnKeys(clip.duration, clip.turn);
    writeFile(path, archiveBytes(ozz::animation::Animation(clip.duration, clip.name, std::move(tracks))));
}

// Writes anim/<name>.skel, a clip anim/<name>_<clip>.anim per clip, and the description
// anim/<name>.xml with the body prefab; returns the description's path.
inline std::string writeCharacter(const std::string& name, const std::string& prefab,
                                  const std::vector<RigJoint>& joints, const std::vector<RigClip>& clips) {
    writeSkeleton("anim/" + name + ".skel", joints);
    std::string xml = "<skeleton>anim/" + name + ".skel</skeleton>\n<prefab>" + prefab + "</prefab>\n<animations>\n";
    for (const RigClip& clip : clips) {
        const std::string file = "anim/" + name + "_" + clip.name + ".anim";
        writeClip(file, joints, clip);
        xml += "  <animation name=\"" + clip.name + "\" file=\"" + file + "\"/>\n";
    }
    xml += "</animations>\n";
    writeFile("anim/" + name + ".xml", xml);
    return "anim/" + name + ".xml";
}

// Clips of these names, each of one second unless named with its length.
inline std::vector<RigClip> namedClips(const std::vector<std::pair<std::string, float>>& clips) {
    std::vector<RigClip> result;
    for (const auto& [name, duration] : clips)
        result.push_back({name, duration, 0.0f, 0.0f});
    return result;
}

} // namespace testsupport
