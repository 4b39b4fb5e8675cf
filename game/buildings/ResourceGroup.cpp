#include "game/buildings/ResourceGroup.h"

#include "game/map/GameMap.h"

#include <engine/core/CheckedResize.h>
#include <engine/core/Log.h>

#include <algorithm>
#include <new>
#include <typeinfo>

namespace QNL {

std::atomic<int64_t> ResourceGroup::liveCount{0};

namespace {

// Grid step between piles on top of the configured spacing.
constexpr float resourceGroupPileStep = 0.9f;

} // namespace

ResourceGroup::ResourceGroup(float angle, const D3DXVECTOR3& pos, uint32_t columns, uint32_t rows,
                             uint32_t modelsPerPack, uint32_t capacityPerPack, bool onGround, float spacingX,
                             float spacingZ)
    : angle(angle), pos(pos), columns(columns), rows(rows), modelsPerPack(modelsPerPack),
      capacityPerPack(capacityPerPack), spacingX(spacingX), spacingZ(spacingZ) {
    ++liveCount;
    checkedResize(packs, static_cast<size_t>(rows) * columns, "ResourceGroup::ResourceGroup");
    for (std::unique_ptr<ResourcePack>& pack : packs)
        pack = std::make_unique<ResourcePack>(modelsPerPack, capacityPerPack, onGround);
    setPosition(pos);
}

ResourceGroup::~ResourceGroup() {
    --liveCount;
    packs.clear();
}

void ResourceGroup::setPosition(const D3DXVECTOR3& p) {
    pos = p;
    const D3DXMATRIX placement = makeBrushTransform(angle, 1.0f, pos);
    GameMap* map = GameMap::getInstance();
    for (size_t i = 0; i < packs.size(); ++i) {
        const float c = static_cast<float>(i % columns);
        const float r = static_cast<float>(i / columns);
        const D3DXVECTOR3 local((spacingX + resourceGroupPileStep) * (c - (columns - 1) * 0.5f), 0.0f,
                                (spacingZ + resourceGroupPileStep) * (r - (rows - 1) * 0.5f));
        D3DXVECTOR3 world;
        D3DXVec3TransformCoord(&world, &local, &placement);
        ResourcePack& pack = *packs[i];
        if (pack.isOnGround())
            world.y = map->getTerrainHeight(world.x, world.z);
        pack.setPlace(world, angle);
    }
    for (const std::unique_ptr<ResourcePack>& pack : packs)
        pack->updateTransforms();
}

void ResourceGroup::update(const ResourceList& resources) {
    for (const auto& [name, count] : resources) {
        uint32_t left = count;
        for (const std::unique_ptr<ResourcePack>& pack : packs) {
            if (pack->getType() != name)
                continue;
            const uint32_t part = std::min(capacityPerPack, left);
            pack->setAmount(part);
            left -= part;
        }
        while (left > 0) {
            const uint32_t part = std::min(capacityPerPack, left);
            ResourcePack* pile = findFreePack();
            // No free pile (or piles that hold nothing): the rest is not shown.
            if (!pile || part == 0)
                break;
            left -= part;
            pile->setType(name);
            pile->setAmount(part);
        }
    }
}

void ResourceGroup::clear() {
    for (const std::unique_ptr<ResourcePack>& pack : packs) {
        pack->setType(std::string());
        pack->setAmount(0);
    }
}

ResourcePack* ResourceGroup::findFreePack() const {
    for (const std::unique_ptr<ResourcePack>& pack : packs)
        if (pack->getType().empty())
            return pack.get();
    return nullptr;
}

float ResourceGroup::getTopHeight() const {
    uint32_t tallest = 0;
    for (const std::unique_ptr<ResourcePack>& pack : packs)
        tallest = std::max(tallest, pack->getModelCount());
    return 0.5f * static_cast<float>(tallest);
}

void ResourceGroup::collectHandles(std::vector<BrushHandle>& list) const {
    for (const std::unique_ptr<ResourcePack>& pack : packs)
        pack->collectHandles(list);
}

void ResourceGroup::save(pugi::xml_node& node) const {
    for (size_t i = 0; i < packs.size(); ++i) {
        const ResourcePack& pack = *packs[i];
        pugi::xml_node child = node.append_child("c");
        if (!pack.getType().empty())
            child.append_attribute("t") = pack.getType().c_str();
        if (pack.getAmount() != 0)
            child.append_attribute("c") = pack.getAmount();
        child.append_attribute("num") = static_cast<unsigned long long>(i);
    }
}

void ResourceGroup::load(const pugi::xml_node& node) {
    for (const pugi::xml_node child : node.children("c")) {
        const unsigned index = child.attribute("num").as_uint(0);
        if (index >= packs.size())
            continue;
        const std::string type = child.attribute("t").as_string("");
        const unsigned amount = child.attribute("c").as_uint(0);
        if (type.empty() && amount != 0) {
            QLOG(0) << "WARNING! Resource group have resources and have not type!";
        }
        ResourcePack& pack = *packs[index];
        pack.setType(type);
        pack.removeModels();
        pack.setAmount(amount);
    }
}

} // namespace QNL
