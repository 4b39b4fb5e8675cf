// An animated character. (The least that the script bindings need: the map of attached
// models by name; the animation runtime comes with the scene and animation code.)
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace QNL {

class SkeletalCharacter : public std::enable_shared_from_this<SkeletalCharacter> {
public:
    // The model instance of a prefab attached under a name.
    struct ModelInstance {
        std::wstring prefab;
    };

    void attachModel(const std::string& name, const std::wstring& prefab);
    void removeModel(const std::string& name);
    void removeAllModels();
    int getModelsCount() const { return static_cast<int>(models_.size()); }
    const std::multimap<std::string, std::shared_ptr<ModelInstance>>& models() const { return models_; }

private:
    std::mutex mutex_;
    std::multimap<std::string, std::shared_ptr<ModelInstance>> models_;
};

} // namespace QNL
