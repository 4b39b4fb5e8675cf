// The world of the mining, resource and building task tests: the resource map with outputs
// for its kinds, a citizen whose script hands out tools, and helpers that make a task in the
// task pool, save it and load it back.
#pragma once

#include "tests/game/map/ResourceMapTestSupport.h"

#include <game/citizens/AiTask.h>
#include <game/citizens/TaskFactory.h>
#include <game/config/ResourceConfig.h>

#include <pugixml.hpp>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace QNL::taskstest {

class ResourceTaskTest : public restest::ResourceMapTest {
protected:
    ResourceTaskTest() {
        GameConfig* config = GameConfig::getInstance();
        savedResources = config->resourceCfgs;
        for (const char* name : {"logs", "bark", "stone", "berries", "coal"}) {
            ResourceConfig& resource = resources[name];
            resource.name = name;
            resource.weight = 1;
            resource.mineWork = 1000;
        }
        config->resourceCfgs = &resources;
        // Ground above the sea, where piles keep what they hold.
        std::vector<float>& heights = map().getHeightMap().getHeights();
        std::fill(heights.begin(), heights.end(), 1.0f);
        output("tree", "logs", 2);
        output("rock", "stone", 1);
        output("stump", "stone", 1);
        output("bush", "berries", 3);
        output("herb", "berries", 2);
        sources["tree"].soundMine = "sounds/chop.wav";
        runScript("Walker.getCertainTool = function(self, category) return category .. '_tool' end");
        citizen = makeCitizen(nullptr, 5.0f, 5.0f);
        EventSystem::getInstance()->takeAll();
    }

    ~ResourceTaskTest() override {
        // The citizen's tasks give back what they hold while the map and the kinds exist.
        citizen.reset();
        releaseWorld();
        GameConfig::getInstance()->resourceCfgs = savedResources;
    }

    void output(const std::string& kind, const std::string& resource, uint32_t count) {
        sources[kind].resourceOut = resource;
        sources[kind].resourceCount = count;
    }

    // A task made in the pool, held as the queue holds it.
    template <class Task, class... Args> std::shared_ptr<Task> make(Args&&... args) {
        return std::shared_ptr<Task>(new Task(std::forward<Args>(args)...));
    }

    // The task's node as text.
    static std::string saved(const AiTask& task) {
        pugi::xml_document doc;
        pugi::xml_node node = doc.append_child("t0");
        task.save(node);
        std::ostringstream out;
        node.print(out, "", pugi::format_raw);
        return out.str();
    }

    // The task saved, then made again from its node for the same owner.
    std::shared_ptr<AiTask> reloaded(const AiTask& task) {
        pugi::xml_document doc;
        pugi::xml_node node = doc.append_child("t0");
        task.save(node);
        return loadAiTask(node, task.getOwner(), 8);
    }

    // The events of one id posted since the last call.
    std::vector<GameEvent> takeEvents(uint32_t id) {
        std::vector<GameEvent> found;
        for (const GameEvent& event : EventSystem::getInstance()->takeAll())
            if (event.id == id)
                found.push_back(event);
        return found;
    }

    bool inRemovalQueue(ObjectUID uid) {
        std::lock_guard<std::mutex> lock(map().resourcesToRemoveMutex);
        return std::find(map().resourcesToRemove.begin(), map().resourcesToRemove.end(), uid) !=
               map().resourcesToRemove.end();
    }

    ResourceCfgs resources;
    ResourceCfgs* savedResources = nullptr;
    std::shared_ptr<Human> citizen;
};

} // namespace QNL::taskstest
