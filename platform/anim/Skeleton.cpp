#include <plat/anim.h>

#include <cmath>

namespace ozz::animation {

Skeleton::Skeleton(std::vector<std::string> jointNames) {
    const size_t count = jointNames.size();
    assign(std::move(jointNames), std::vector<int16_t>(count, -1), std::vector<math::Transform>(count));
}

Skeleton::Skeleton(std::vector<std::string> jointNames, std::vector<int16_t> parents,
                   const std::vector<math::Transform>& restPose) {
    assign(std::move(jointNames), std::move(parents), restPose);
}

void Skeleton::assign(std::vector<std::string> names, std::vector<int16_t> parents,
                      const std::vector<math::Transform>& restPose) {
    names_.clear();
    pointers_.clear();
    parents_.clear();
    restPose_.clear();
    if (parents.size() != names.size() || restPose.size() != names.size() ||
        names.size() > static_cast<size_t>(maxJoints))
        return;
    for (size_t j = 0; j < parents.size(); ++j)
        if (parents[j] < -1 || parents[j] >= static_cast<int>(j))
            return;
    names_ = std::move(names);
    parents_ = std::move(parents);
    for (const std::string& name : names_)
        pointers_.push_back(name.c_str());
    restPose_.assign((names_.size() + 3) / 4, math::SoaTransform::identity());
    for (size_t j = 0; j < restPose.size(); ++j)
        restPose_[j / 4].set(static_cast<int>(j % 4), restPose[j]);
}

bool Skeleton::load(io::IArchive& in, uint32_t) {
    uint32_t count = 0;
    if (!in.read(count) || count > static_cast<uint32_t>(maxJoints))
        return false;
    std::vector<std::string> names(count);
    for (std::string& name : names)
        if (!in.readString(name))
            return false;
    std::vector<int16_t> parents(count);
    for (uint32_t j = 0; j < count; ++j)
        if (!in.read(parents[j]) || parents[j] < -1 || parents[j] >= static_cast<int>(j))
            return false;
    std::vector<math::Transform> rest(count);
    for (math::Transform& t : rest) {
        float v[10];
        for (float& f : v)
            if (!in.read(f) || !std::isfinite(f))
                return false;
        t.translation = {v[0], v[1], v[2]};
        t.rotation = {v[3], v[4], v[5], v[6]};
        t.scale = {v[7], v[8], v[9]};
    }
    assign(std::move(names), std::move(parents), rest);
    return true;
}

void Skeleton::save(io::OArchive& out) const {
    out.write(static_cast<uint32_t>(names_.size()));
    for (const std::string& name : names_)
        out.writeString(name);
    for (int16_t parent : parents_)
        out.write(parent);
    for (int j = 0; j < num_joints(); ++j) {
        const math::Transform t = restPose_[static_cast<size_t>(j / 4)].get(j % 4);
        for (float f : {t.translation.x, t.translation.y, t.translation.z, t.rotation.x, t.rotation.y,
                        t.rotation.z, t.rotation.w, t.scale.x, t.scale.y, t.scale.z})
            out.write(f);
    }
}

} // namespace ozz::animation
