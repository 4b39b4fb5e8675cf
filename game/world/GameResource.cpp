#include "game/world/GameResource.h"

#include "game/config/GameConfig.h"
#include "game/config/GameParams.h"
#include "game/config/ResourceConfig.h"
#include "game/config/ResourceSourceConfig.h"
#include "game/map/GameMap.h"
#include "game/script/GameLuaMachine.h"

#include <engine/core/Guarded.h>
#include <engine/core/MathUtils.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <engine/core/RandomStream.h>

namespace QNL {

namespace {

constexpr float angleUnit = 6.283185307f / 256.0f;

bool isSmallClass(uint32_t resourceClass) {
    return resourceClass == 8 || resourceClass == 32;
}

uint8_t randomAngle() {
    return static_cast<uint8_t>(randomNumber() & 255);
}

// The life time coefficient in sixteenths, held to what the byte holds (a mod's value may not fit).
uint8_t lifeTimeCoefSixteenths(float coef) {
    const float sixteenths = coef * 16.0f;
    if (!(sixteenths > 0.0f))
        return 0;
    return sixteenths >= 255.0f ? 255 : static_cast<uint8_t>(sixteenths);
}

// Life time over grow time; 1 once grown, for a grow time of 0 and for small kinds.
float growFraction(bool small, uint32_t lifeTime, uint32_t growTime) {
    if (small || growTime == 0 || lifeTime >= growTime)
        return 1.0f;
    return static_cast<float>(lifeTime) / static_cast<float>(growTime);
}

// count times the growth fraction, at least 1 and at most the largest count (the float of a
// count near the top may lie beyond it); small kinds yield the count as configured.
uint32_t grownCount(uint32_t count, bool small, float fraction) {
    if (small)
        return count;
    return truncateToUint32(std::max(static_cast<float>(count) * fraction, 1.0f));
}

// The mined count has 16 bits: a larger yield gives what the count holds.
uint32_t minableCount(uint32_t yield) {
    return std::min<uint32_t>(yield, UINT16_MAX);
}

// The ground height under a point.
float groundUnder(const D3DXVECTOR2& at) {
    return GameMap::getInstance()->getTerrainHeight(at.x, at.y);
}

// Places a prefab of the resource grids with the source's look; an invalid handle when the
// map cannot place it.
BrushHandle placeResourceBrush(const EvolutionPrefab& stage, const D3DXVECTOR2& at, float yaw, float scale,
                               bool autumnColor) {
    GameMap* map = GameMap::getInstance();
    const BrushHandle handle = map->loadPrefab(stage.prefab, D3DXVECTOR3(at.x, groundUnder(at), at.y), false, yaw, scale);
    if (handle.isValid()) {
        std::lock_guard<std::mutex> lock(map->getSceneMutex());
        handle.setMask(getDistanceLayerMask(handle.getModelSize()));
        handle.setInstanceParams(D3DXVECTOR4(1.0f, 1.0f, 1.0f, autumnColor ? 1.0f : 0.0f));
    }
    return handle;
}

void writeAgeAndAngle(pugi::xml_node& node, uint32_t lifeTime, uint8_t angle) {
    if (lifeTime != 0)
        node.append_attribute("lT") = lifeTime;
    node.append_attribute("a") = static_cast<unsigned>(angle);
}

} // namespace

// ---- resource sources ----

GameResourceSource::GameResourceSource(const ResourceSourceConfig& cfg, uint32_t life)
    : BaseObject(0), growTime(cfg.growTime), lifeTime(life), config(&cfg),
      coldDieChance(cfg.coldDieChance), resourceClass(static_cast<uint16_t>(cfg.resourceClass)),
      minTemperature(static_cast<int8_t>(cfg.temperatureMin)), angle(randomAngle()),
      lifeTimeCoef(lifeTimeCoefSixteenths(cfg.lifeTimeCoef)) {
    if (growTime != 0)
        flags |= dirtyFlag;
    if (cfg.destroy)
        flags |= destroyFlag;
}

GameResourceSource::GameResourceSource(const GameResourceSource& other)
    : BaseObject(other.uid), growTime(other.growTime), lifeTime(other.lifeTime), groundHeight(other.groundHeight),
      config(other.config), coldDieChance(other.coldDieChance), brush(other.brush),
      resourceClass(other.resourceClass), minedCount(other.minedCount), minTemperature(other.minTemperature),
      angle(other.angle), lifeTimeCoef(other.lifeTimeCoef), flags(other.flags) {
    pos = other.pos;
}

GameResourceSource& GameResourceSource::operator=(const GameResourceSource& other) {
    if (this == &other)
        return *this;
    uid = other.uid;
    pos = other.pos;
    growTime = other.growTime;
    lifeTime = other.lifeTime;
    groundHeight = other.groundHeight;
    config = other.config;
    coldDieChance = other.coldDieChance;
    brush = other.brush;
    resourceClass = other.resourceClass;
    minedCount = other.minedCount;
    minTemperature = other.minTemperature;
    angle = other.angle;
    lifeTimeCoef = other.lifeTimeCoef;
    flags = other.flags;
    return *this;
}

LuaMachine* GameResourceSource::getLuaMachine() const {
    return GameLuaMachine::getInstance();
}

void GameResourceSource::onTransform() {
    groundHeight = groundUnder(pos);
}

bool GameResourceSource::isSmallKind() const {
    return isSmallClass(resourceClass);
}

const ResourceConfig* GameResourceSource::getOutCfg() const {
    return &GameConfig::getInstance()->getResourceCfg(config->resourceOut);
}

const ResourceConfig* GameResourceSource::getAdditionOutCfg() const {
    if (config->additionalResourceOut.empty())
        return nullptr;
    return &GameConfig::getInstance()->getResourceCfg(config->additionalResourceOut);
}

float GameResourceSource::getGrowScale() const {
    return growFraction(isSmallKind(), lifeTime, growTime);
}

uint32_t GameResourceSource::getResourceCount() const {
    return grownCount(config->resourceCount, isSmallKind(), getGrowScale());
}

uint32_t GameResourceSource::getAdditionResourceCount() const {
    if (config->additionalResourceCount == 0)
        return 0;
    return grownCount(config->additionalResourceCount, isSmallKind(), getGrowScale());
}

void GameResourceSource::mine() {
    if (minedCount < minableCount(getResourceCount()))
        ++minedCount;
}

bool GameResourceSource::isMined() const {
    return minedCount >= minableCount(getResourceCount());
}

float GameResourceSource::getAngle() const {
    return static_cast<float>(angle) * angleUnit;
}

void GameResourceSource::setAngle(float radians) {
    // Whole turns do not change the angle; one that is no number is taken as 0.
    const float units = std::fmod(radians * (256.0f / 6.283185307f), 256.0f);
    angle = std::isfinite(units) ? static_cast<uint8_t>(static_cast<int>(units)) : 0;
}

size_t GameResourceSource::getStage(uint32_t time) const {
    const size_t stages = config->getPrefabCount();
    const uint32_t per = stages ? growTime / static_cast<uint32_t>(stages) : 0;
    if (per == 0)
        return 0;
    return std::min(stages - 1, static_cast<size_t>(time / per));
}

float GameResourceSource::getVisualScale() const {
    const size_t stage = getStage(lifeTime);
    const EvolutionPrefab& range = config->getPrefab(stage);
    const size_t stages = config->getPrefabCount();
    const uint32_t per = growTime / static_cast<uint32_t>(stages);
    float fraction;
    if (isSmallKind() || growTime == 0 || lifeTime >= growTime)
        fraction = 1.0f;
    else if (per == 0) // fewer milliseconds than stages: one stage over the whole growth
        fraction = static_cast<float>(lifeTime) / static_cast<float>(growTime);
    else
        fraction = static_cast<float>(lifeTime - static_cast<uint32_t>(stage) * per) / static_cast<float>(per);
    return range.scaleFrom + (range.scaleTo - range.scaleFrom) * fraction;
}

void GameResourceSource::createBrush() {
    guardedStep(QNL_HERE, "GameResourceSource.createBrush", [&] {
        if (brush.isValid())
            GameMap::getInstance()->removeBrush(brush);
        // The old handle is gone whether or not the new brush can be placed.
        brush = BrushHandle();
        const EvolutionPrefab& stage = config->getPrefab(getStage(lifeTime));
        const BrushHandle handle = placeResourceBrush(stage, pos, getAngle(), getVisualScale(), config->autumnColor);
        if (handle.isValid())
            brush = handle;
    });
}

void GameResourceSource::grow(float temperature, uint32_t elapsed) {
    if (elapsed == 0)
        return;
    if (static_cast<float>(minTemperature) > temperature) {
        const float r = static_cast<float>(randomNumber() % 10001) * 0.01f;
        if (coldDieChance >= r) {
            die();
            return;
        }
    }
    if (growTime == 0)
        return;
    const uint64_t largest = (static_cast<uint64_t>(lifeTimeCoef) * growTime) >> 4;
    const uint32_t before = lifeTime;
    lifeTime = static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(before) + elapsed, largest));
    if (isDestroy() && lifeTime >= largest) {
        die();
        return;
    }
    const bool changed = lifeTime != before;
    flags = changed ? (flags | dirtyFlag) : (flags & ~dirtyFlag);
    if (changed && brush.isValid() && getStage(lifeTime) != getStage(before))
        createBrush();
}

void GameResourceSource::die() {
    const float yaw = static_cast<float>(randomAngle()) * angleUnit;
    GameMap::getInstance()->removeResourceInstance(this, false, false, yaw);
}

void GameResourceSource::updateTransform(bool force) {
    if ((!(flags & dirtyFlag) && !force) || !brush.isValid())
        return;
    brush.setTransform(makeBrushTransform(getAngle(), getVisualScale(), getPos3D()));
    flags &= ~dirtyFlag;
}

void GameResourceSource::save(pugi::xml_node& node) const {
    BaseObject::save(node);
    if (minedCount != 0)
        node.append_attribute("mine") = static_cast<unsigned>(minedCount);
    writeAgeAndAngle(node, lifeTime, angle);
}

void GameResourceSource::load(const pugi::xml_node& node) {
    BaseObject::load(node);
    minedCount = static_cast<uint16_t>(node.attribute("mine").as_uint(0));
    angle = static_cast<uint8_t>(node.attribute("a").as_uint(0));
}

// ---- growing resources ----

GameGrowingResource::GameGrowingResource(const ResourceSourceConfig& cfg, uint32_t life)
    : BaseObject(0), angle(randomAngle()), lifeTime(life),
      growTime(GameConfig::getInstance()->growingResourceGrowTime), config(&cfg) {}

GameGrowingResource::GameGrowingResource(const GameGrowingResource& other)
    : BaseObject(other.uid), transformDirty(other.transformDirty), angle(other.angle), lifeTime(other.lifeTime),
      growTime(other.growTime), groundHeight(other.groundHeight), config(other.config), brush(other.brush) {
    pos = other.pos;
}

GameGrowingResource& GameGrowingResource::operator=(const GameGrowingResource& other) {
    if (this == &other)
        return *this;
    uid = other.uid;
    pos = other.pos;
    transformDirty = other.transformDirty;
    angle = other.angle;
    lifeTime = other.lifeTime;
    growTime = other.growTime;
    groundHeight = other.groundHeight;
    config = other.config;
    brush = other.brush;
    return *this;
}

LuaMachine* GameGrowingResource::getLuaMachine() const {
    return GameLuaMachine::getInstance();
}

void GameGrowingResource::onTransform() {
    groundHeight = groundUnder(pos);
}

float GameGrowingResource::getAngle() const {
    return static_cast<float>(angle) * angleUnit;
}

float GameGrowingResource::getGrowScale() const {
    return growFraction(false, lifeTime, growTime);
}

float GameGrowingResource::getVisualScale() const {
    const EvolutionPrefab& range = config->getPrefab(0);
    return range.scaleFrom + (range.scaleTo - range.scaleFrom) * getGrowScale();
}

void GameGrowingResource::initBrush() {
    guardedStep(QNL_HERE, "GameGrowingResource.initBrush", [&] {
        const BrushHandle handle =
            placeResourceBrush(config->getPrefab(0), pos, getAngle(), getVisualScale(), config->autumnColor);
        if (handle.isValid())
            brush = handle;
    });
}

void GameGrowingResource::removeBrush() {
    if (brush.isValid())
        GameMap::getInstance()->removeBrush(brush);
    brush = BrushHandle();
}

void GameGrowingResource::setLifeTime(uint32_t time) {
    changed = time != lifeTime;
    if (changed)
        transformDirty = true;
    lifeTime = time;
}

void GameGrowingResource::updateBrush() {
    if (!transformDirty || !brush.isValid())
        return;
    brush.setTransform(makeBrushTransform(getAngle(), getVisualScale(), D3DXVECTOR3(pos.x, groundHeight, pos.y)));
    transformDirty = false;
}

void GameGrowingResource::save(pugi::xml_node& node) const {
    BaseObject::save(node);
    writeAgeAndAngle(node, lifeTime, angle);
}

void GameGrowingResource::load(const pugi::xml_node& node) {
    BaseObject::load(node);
    angle = static_cast<uint8_t>(node.attribute("a").as_uint(0));
}

} // namespace QNL
