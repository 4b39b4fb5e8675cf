// The skeletal-animation kit. (Stand-in: a skeleton with its joint names in joint order,
// which is what mesh loading reads; the runtime with poses, sampling, blending and the
// archive format comes with the animation area.)
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace ozz::animation {

class Skeleton {
public:
    Skeleton() = default;
    explicit Skeleton(std::vector<std::string> jointNames) : names_(std::move(jointNames)) {
        for (const std::string& name : names_)
            pointers_.push_back(name.c_str());
    }
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    int num_joints() const { return static_cast<int>(names_.size()); }
    // num_joints() names, as C strings, in joint order; valid while the skeleton lives.
    const char* const* joint_names() const { return pointers_.data(); }

private:
    std::vector<std::string> names_;
    std::vector<const char*> pointers_;
};

} // namespace ozz::animation
