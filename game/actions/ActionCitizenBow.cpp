#include "game/actions/ActionCitizenBow.h"

#include "game/app/Brackenmoor.h"
#include "game/app/SoundEngine.h"
#include "game/citizens/Human.h"
#include "game/config/GameConfig.h"
#include "game/config/GameParams.h"
#include "game/input/CameraBase.h"
#include "game/input/CameraManager.h"
#include "game/map/GameMap.h"
#include "game/render/WorldRenderer.h"
#include "game/script/LuaGlobalFuncs.h"
#include "game/world/Ability.h"
#include "game/world/Game.h"
#include "game/world/LiveObject.h"

#include <engine/core/Log.h>
#include <engine/gui/GUIManager.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderView.h>
#include <engine/scene/AnimationManager.h>
#include <engine/scene/CharacterDescription.h>
#include <engine/scene/SkeletalCharacter.h>
#include <plat/sound.h>

#include <CEGUI/CEGUI.h>
#include <tolua++.h>

#include <algorithm>
#include <cstring>

namespace QNL {

namespace citizenbow {
constexpr float blendSeconds = 0.2f;
constexpr const char* arrowBone = "Arrow";
constexpr const wchar_t* characterPath = L"anim/bow.xml";
constexpr const wchar_t* ribbonTexture = L"textures/BuildIcons-diffa.dds";

float param(const char* name) {
    return GameConfig::getInstance()->params.getFloat(name);
}

D3DXVECTOR3 normalised(const D3DXVECTOR3& v) {
    D3DXVECTOR3 out;
    D3DXVec3Normalize(&out, &v);
    return out;
}

// The depth (w) of a world point seen through the matrix (row vectors).
float depthOf(const D3DXVECTOR3& p, const D3DXMATRIX& m) {
    return p.x * m._14 + p.y * m._24 + p.z * m._34 + m._44;
}

// The 3-float vectors at keys 1, 2, ... of the table on top of the stack, up to the first
// value that is not one (a box whose vector is gone included).
std::vector<D3DXVECTOR3> pointsOf(lua_State* L) {
    std::vector<D3DXVECTOR3> points;
    if (!L || lua_gettop(L) < 1 || !lua_istable(L, -1))
        return points;
    for (int key = 1;; ++key) {
        lua_rawgeti(L, -1, key);
        tolua_Error error;
        const auto* point = tolua_isusertype(L, -1, "D3DXVECTOR3", 0, &error) && !lua_isnil(L, -1)
                                ? static_cast<const D3DXVECTOR3*>(tolua_tousertype(L, -1, nullptr))
                                : nullptr;
        const bool vector = point != nullptr;
        if (vector)
            points.push_back(*point);
        lua_pop(L, 1);
        if (!vector)
            break;
    }
    return points;
}
} // namespace citizenbow

ActionCitizenBow::ActionCitizenBow(Ability* ability, float value)
    : Action(17), bowAbility(ability), shotValue(static_cast<uint32_t>(static_cast<int64_t>(value))) {}

ActionCitizenBow::~ActionCitizenBow() {
    GUI::Manager::getInstance()->setCursorVisible(true);
    help.clear();
    if (Graphics::hasInstance())
        removeOverlay(ribbonOverlay);
    if (bowCharacter) {
        bowCharacter->setAnimationCallback(SkeletalCharacter::AnimationCallback());
        AnimationManager::getInstance()->removeCharacter(bowCharacter);
    }
    if (arrowBrush.isValid() && GameMap::hasInstance())
        GameMap::getInstance()->removeBrush(arrowBrush);
    stopStringSound();
    bowCharacter.reset();
}

void ActionCitizenBow::newController() {
    ActionController* next = setController(std::make_unique<ActionControllerClicks>(2, false));
    next->onPointsChanged = [this] { onPointsChanged(); };
}

void ActionCitizenBow::playClip(const char* name) {
    if (!bowCharacter)
        return;
    const uint32_t index = bowCharacter->getAnimationIndex(name);
    bowCharacter->blendToAnimation(citizenbow::blendSeconds, index);
    bowCharacter->getLine(index).clampAtEnd = false;
}

void ActionCitizenBow::activate() {
    newController();
    GUI::Manager::getInstance()->setCursorVisible(false);
    std::unique_ptr<SkeletalCharacter> loaded = loadCharFromConfig(citizenbow::characterPath);
    if (!loaded)
        ::QNL::LogLine("ActionCitizenBow", 47, true).stream()
            << "Can't create new skeletal " << characterFile;
    bowCharacter = AnimationManager::getInstance()->createCharacter(loaded.release());
    playClip("stay");
    bowCharacter->update(1.0f);
    if (bowCharacter->findBone(citizenbow::arrowBone) < 0)
        ::QNL::LogLine("ActionCitizenBow", 51, true).stream()
            << "ERROR! Bow have not bone with name: " << citizenbow::arrowBone;
    if (GameMap::hasInstance())
        arrowBrush = GameMap::getInstance()->loadPrefab(std::string("models/objects/arrow.prefab"),
                                                        D3DXVECTOR3(0.0f, -1000.0f, 0.0f), false, 0.0f, 1.0f);
    onPointsChanged();
}

void ActionCitizenBow::onPointsChanged() {
    const size_t n = controller ? controller->points.size() : 0;
    const bool abilityActive = GameMap::hasInstance() && GameMap::getInstance()->getActiveAbility();
    std::string first = "@help_action_bow_start@";
    if (n == 0) {
        playClip("stay");
        aiming = false;
    } else if (n == 1) {
        if (!abilityActive) {
            playClip("ready");
            aiming = true;
            first = "@help_action_bow_end@";
            stopStringSound();
            SoundEngine* sound = SoundEngine::getInstance();
            if (sound->hasDevice()) {
                stringSound = sound->play2D("sounds/bow_string.ogg", false, true);
                if (stringSound) {
                    stringSound->setVolume(soundVolume);
                    stringSound->setIsPaused(false);
                }
            }
        }
    } else if (n == 2) {
        Human* citizen = Game::instance().getWorkerControlled();
        if (!abilityActive && aiming && bowAbility && citizen) {
            const D3DXVECTOR2 at = citizen->getPos();
            if (bowAbility->activate(D3DXVECTOR3(at.x, citizen->getHeight(), at.y))) {
                D3DXVECTOR3 start, direction;
                getArrowStart(start, direction);
                citizen->luaCall("arrowShot", start, direction, citizenbow::param("arrowSpeed"), shotValue);
                stopStringSound();
                playSound2D("sounds/bow_shoot.ogg");
            }
        }
        aiming = false;
    }
    help = {{"GameSkin1/ButtonHelp_left", first, ""},
            {"GameSkin1/ButtonHelp_right", "@help_action_cancel@", ""}};
}

bool ActionCitizenBow::process() {
    if (!controller)
        return false;
    if (controller->cancelled) {
        finished = true;
        return false;
    }
    if (controller->completed) {
        newController();
        onPointsChanged();
    }
    return false;
}

void ActionCitizenBow::getArrowStart(D3DXVECTOR3& start, D3DXVECTOR3& direction) const {
    D3DXVECTOR3 from(0.0f, 0.0f, 0.0f), to(0.0f, 0.0f, 0.0f);
    if (const CameraBase* camera = CameraManager::getInstance()->getCamera()) {
        from = camera->getLookFrom();
        to = camera->getLookTo();
    }
    const D3DXVECTOR3 d = to - from;
    start = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    if (bowCharacter) {
        const D3DXMATRIX bone = bowCharacter->getBoneTransform(citizenbow::arrowBone);
        start = D3DXVECTOR3(bone._41, bone._42, bone._43);
    }
    const D3DXVECTOR3 target = from + citizenbow::param("bowTargetLen") * d +
                               D3DXVECTOR3(0.0f, citizenbow::param("bowTargetTopOffset"), 0.0f);
    direction = citizenbow::normalised(target - start);
}

void ActionCitizenBow::update(uint32_t ms) {
    if (!Game::instance().getWorkerControlled() || !bowCharacter)
        return;
    if (const Camera* camera = renderView ? renderView->getCamera() : nullptr) {
        const D3DXMATRIX& inv = camera->invView;
        const D3DXVECTOR3 eye(inv._41, inv._42, inv._43);
        D3DXVECTOR3 axes[3] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
        for (D3DXVECTOR3& axis : axes) {
            D3DXVECTOR3 moved;
            D3DXVec3TransformCoord(&moved, &axis, &inv);
            axis = citizenbow::normalised(moved - eye);
        }
        D3DXMATRIX c(axes[0].x, axes[0].y, axes[0].z, 0.0f, axes[1].x, axes[1].y, axes[1].z, 0.0f, axes[2].x,
                     axes[2].y, axes[2].z, 0.0f, eye.x, eye.y, eye.z, 1.0f);
        D3DXMATRIX bow;
        std::memcpy(&bow._11, &GameConfig::getInstance()->params.bowMatrix[0][0], sizeof(float) * 16);
        D3DXMATRIX world;
        D3DXMatrixMultiply(&world, &bow, &c);
        bowCharacter->setTransform(world);
    }
    bowCharacter->update(static_cast<float>(ms) * 0.001f);
}

std::vector<D3DXVECTOR3> ActionCitizenBow::trajectory() const {
    Human* citizen = Game::instance().getWorkerControlled();
    D3DXVECTOR3 start, direction;
    getArrowStart(start, direction);
    LuaStackValue result =
        citizen->luaCall("getArrowTrajectory", start, direction, citizenbow::param("arrowSpeed"));
    return citizenbow::pointsOf(result.state());
}

std::vector<OverlayVertex> ActionCitizenBow::ribbonVertices(const std::vector<D3DXVECTOR3>& points,
                                                            const D3DXMATRIX& viewProjection) {
    std::vector<OverlayVertex> out;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const D3DXVECTOR3& p0 = points[i];
        const D3DXVECTOR3& p1 = points[i + 1];
        const float h0 = citizenbow::depthOf(p0, viewProjection) * 0.01f / 6.0f + 0.01f;
        const float h1 = citizenbow::depthOf(p1, viewProjection) * 0.01f / 6.0f + 0.01f;
        const uint32_t a0 = std::min<uint32_t>(32 + 64 * static_cast<uint32_t>(i), 255);
        const uint32_t a1 = std::min<uint32_t>(96 + 64 * static_cast<uint32_t>(i), 255);
        const uint32_t c0 = (a0 << 24) | 0xFFu, c1 = (a1 << 24) | 0xFFu;
        const float uLow = 0.0078125f, uHigh = 0.0178125f, v0 = 0.1953125f, v1 = 0.2053125f;
        out.push_back({p0.x, p0.y - h0, p0.z, c0, uLow, v0});
        out.push_back({p0.x, p0.y + h0, p0.z, c0, uHigh, v0});
        out.push_back({p1.x, p1.y + h1, p1.z, c1, uHigh, v1});
        out.push_back({p0.x, p0.y - h0, p0.z, c0, uLow, v0});
        out.push_back({p1.x, p1.y + h1, p1.z, c1, uHigh, v1});
        out.push_back({p1.x, p1.y - h1, p1.z, c1, uLow, v1});
    }
    return out;
}

void ActionCitizenBow::onUpdateSkeleton() {
    const bool abilityActive = GameMap::hasInstance() && GameMap::getInstance()->getActiveAbility();
    if (arrowBrush.isValid() && bowCharacter) {
        if (abilityActive)
            hideBrush(arrowBrush);
        else
            placeBrushOnBone(arrowBrush, *bowCharacter, citizenbow::arrowBone);
    }
    ribbon.clear();
    if (Game::instance().getWorkerControlled() && aiming) {
        std::vector<D3DXVECTOR3> points = trajectory();
        if (points.size() >= 2) {
            points[0] += 1.1f * citizenbow::normalised(points[1] - points[0]);
            trajectoryEnd = points.back();
        }
        D3DXMATRIX viewProjection;
        std::memset(&viewProjection, 0, sizeof(viewProjection));
        if (const Camera* camera = renderView ? renderView->getCamera() : nullptr)
            viewProjection = camera->getViewProjection();
        ribbon = ribbonVertices(points, viewProjection);
    }
    if (Graphics::hasInstance() && Graphics::getInstance()->getRenderDevice(0))
        setOverlay(ribbonOverlay, ribbon,
                   Graphics::getInstance()->LoadTexture(citizenbow::ribbonTexture, false), 2);
}

void ActionCitizenBow::stopStringSound() {
    if (!stringSound)
        return;
    stringSound->stop();
    stringSound->drop();
    stringSound = nullptr;
}

} // namespace QNL
