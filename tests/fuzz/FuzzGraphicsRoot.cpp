// The render root of the targets that load resources through it, made without a device: its
// texture loader pool starts no threads and a changed file is ignored. What each target loads
// is answered by a file of its own (FuzzMaterialGraphics.cpp, FuzzPrefabGraphics.cpp).
#include "engine/jobs/JobExecutorPool.h"
#include "engine/render/Graphics.h"

#include <string>

namespace QNL {

JobExecutorPool::JobExecutorPool(const std::string& name, unsigned) : name_(name) {}
JobExecutorPool::~JobExecutorPool() = default;

Graphics::Graphics() = default;
Graphics::~Graphics() = default;

void Graphics::onFileChanged(const std::wstring&, const std::wstring&) {}

} // namespace QNL
