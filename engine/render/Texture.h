// A named texture. (The least that the shell needs: a counted object with its name and the
// GPU texture it holds; loading comes with the render core.)
#pragma once

#include "engine/core/RefPtr.h"

#include <atomic>
#include <mutex>
#include <string>

struct ID3D11Texture2D;
struct ID3D11ShaderResourceView;

namespace QNL {

// The texture lock.
extern std::mutex textureMutex;

class Texture : public RefCountable {
public:
    // Takes over the caller's reference to the GPU texture (may be null).
    explicit Texture(const std::string& name, ID3D11Texture2D* texture = nullptr);
    ~Texture() override;

    const std::string& name() const { return name_; }
    ID3D11Texture2D* get() const { return texture_; }

    // Textures alive in the process.
    static int liveCount();

private:
    std::string name_;
    ID3D11Texture2D* texture_;
};

} // namespace QNL
