#include "game/frame/FrameTail.h"

#include "game/render/BirdRender.h"
#include "game/render/CrowRender.h"
#include "game/render/GullRender.h"

#include <engine/jobs/JobTemplates.h>
#include <engine/jobs/TaskManager.h>
#include <engine/scene/Camera.h>

namespace QNL {

std::shared_ptr<AsyncJob> birdsUpdateJob;

namespace frametail {

void jobUpdateBirdsCopy(std::shared_ptr<Camera> camera) {
    jobUpdateBirds(camera.get());
}

} // namespace frametail

void postBirdsUpdate(const Camera& view) {
    waitBirdsUpdate();
    if (!CrowRender::hasInstance() || !GullRender::hasInstance())
        return;
    auto copy = std::make_shared<Camera>();
    *copy = view;
    birdsUpdateJob =
        std::make_shared<AsynJobRunFunc<std::shared_ptr<Camera>>>("update birds", frametail::jobUpdateBirdsCopy, std::move(copy));
    TaskManager::getInstance()->addTask(birdsUpdateJob);
}

void waitBirdsUpdate() {
    if (!birdsUpdateJob)
        return;
    birdsUpdateJob->wait();
    birdsUpdateJob.reset();
}

} // namespace QNL
