// The models a citizen wears and carries: the tool in its hand, the kit of its profession,
// the resource it carries, the dress refresh, its status icons and the head point of the
// first-person camera.
#include "game/citizens/Human.h"

#include "game/config/GameConfig.h"
#include "game/config/HumanConfig.h"
#include "game/config/ResourceConfig.h"
#include "game/map/GameMap.h"
#include "game/world/IconsConfig.h"
#include "game/world/IconsObject.h"
#include "game/world/StatusIcons.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>
#include <engine/scene/SkeletalCharacter.h>

namespace QNL {

namespace {

// The citizens' status icons: frozen, hungry, diseased, homeless, no work building.
constexpr unsigned citizenDiseaseIcon = 2;

const char* const headBone = "Bip01 Head";

} // namespace

void initCitizenIcons() {
    if (workerIconsConfig.initialised)
        return;
    static const char* const entries[][2] = {
        {"GameSkin1/iconW_Cold", "@worker_frozen@"},
        {"GameSkin1/iconW_Hunger", "@worker_hungry@"},
        {"GameSkin1/iconW_Disease", "@worker_disease@"},
        {"GameSkin1/iconW_Homeless", "@worker_homeless@"},
        {"GameSkin1/iconW_NoWork", "@worker_have_not_work_building@"},
    };
    for (size_t i = 0; i < sizeof entries / sizeof entries[0]; ++i)
        workerIconsConfig.setIconDesc(static_cast<uint32_t>(i), entries[i][0], entries[i][1]);
    workerIconsConfig.initialised = true;
}

void Human::updateVisualDress() {
    guardedStep(QNL_HERE, "Human.updateVisualDress", [this] { GameMap::getInstance()->updateDress(this); });
}

void Human::attachTool(const std::string& name) {
    if (name == toolModel)
        return;
    // A model name is a file name in the objects folder, never a path out of it.
    if (name.find_first_of("/\\") != std::string::npos || name.find("..") != std::string::npos) {
        QLOG(2) << "Human.attachTool: bad model name [" << name << "], nothing attached";
        toolModel.clear();
        removeToolBrush();
        return;
    }
    toolModel = name;
    removeToolBrush();
    if (name.empty())
        return;
    toolBrush = GameMap::getInstance()->loadPrefab(utf8ToWide("models/objects/" + name + ".prefab"),
                                                   D3DXVECTOR3(0.0f, -1000.0f, 0.0f), false, 0.0f, 1.0f);
}

void Human::removeToolBrush() {
    if (toolBrush.isValid() && GameMap::hasInstance())
        GameMap::getInstance()->removeBrush(toolBrush);
    toolBrush = BrushHandle();
}

void Human::removeResourceBrush() {
    guardedStep(QNL_HERE, "Human.removeResourceBrush", [this] {
        if (!resourceBrush)
            return;
        removeBrush(resourceBrush);
        resourceBrush = 0;
    });
}

void Human::removeProfessionKitBrush() {
    guardedStep(QNL_HERE, "Human.removeProfessionKitBrush", [this] {
        if (!professionKitBrush)
            return;
        removeBrush(professionKitBrush);
        professionKitBrush = 0;
    });
}

void Human::attachResource() {
    guardedStep(QNL_HERE, "Human.attachResource", [this] {
        removeResourceBrush();
        if (getSaddleAnimal())
            return;
        const std::string resource = getFirstResource();
        // Without a body there is no bone to carry the model on.
        if (resource.empty() || !getSkeleton())
            return;
        const ResourceConfig& config = GameConfig::getInstance()->getResourceCfg(resource);
        if (config.getPrefab().empty())
            return;
        const std::wstring& model =
            config.transportPrefab.empty() ? config.getPrefab() : config.transportPrefab;
        resourceBrush = addBrush(wideToUtf8(model));
        // A citizen without a kind has no resource bone: the model stays unattached.
        if (getConfig())
            attachBrush(resourceBrush, getConfig()->resTransformBone);
    });
}

void Human::updateBrushes() {
    const std::map<std::string, ProfessionKit>& kits = GameConfig::getInstance()->professionKits;
    const auto kit = kits.find(getWorkRole());
    if (kit == kits.end()) {
        removeProfessionKitBrush();
    } else if (!professionKitBrush && getSkeleton()) {
        // Without a body there is no bone to hang the kit on.
        professionKitBrush = addBrush(wideToUtf8(kit->second.prefab));
        attachBrush(professionKitBrush, kit->second.bone);
    }
    LiveObject::updateBrushes();
    if (!isVisible()) {
        hideBrush(toolBrush);
        return;
    }
    if (!toolBrush.isValid())
        return;
    const std::string bone =
        GameConfig::getInstance()->getToolAnimation(toolModel, getCurrentAnimationName());
    if (bone.empty()) {
        removeToolBrush();
        return;
    }
    if (const SkeletalCharacter* character = getSkeleton())
        placeBrushOnBone(toolBrush, *character, bone);
}

void Human::showStatusIcon(unsigned index) {
    if (!icons) {
        if (!workerIconsConfig.initialised)
            QLOG_STOP << "ERROR! Workers icons not initialized";
        icons = new IconsObject(getUID(), workerIconsConfig);
    }
    icons->showIcon(index, true);
}

void Human::hideStatusIcon(unsigned index) {
    if (icons)
        icons->showIcon(index, false);
}

void Human::setDiseaseTooltip(const std::string& text) {
    showStatusIcon(citizenDiseaseIcon);
    icons->setIconTooltip(citizenDiseaseIcon, text);
}

D3DXVECTOR3 Human::getHeadPosition(const LiveObject& live, const D3DXVECTOR2& offset) {
    const SkeletalCharacter* character = live.getSkeleton();
    const int head = character ? character->findBone(headBone) : -1;
    if (head < 0) {
        const D3DXVECTOR2 at = live.getPos();
        return D3DXVECTOR3(at.x, live.getHeight(), at.y);
    }
    const D3DXVECTOR3 local(offset.x, 0.0f, offset.y);
    const D3DXMATRIX bone = character->getBoneTransformByIndex(head);
    D3DXVECTOR3 point;
    D3DXVec3TransformCoord(&point, &local, &bone);
    return point;
}

D3DXVECTOR3 Human::getHeadPosition(const FirstPersonCameraSettings& row) const {
    return getHeadPosition(*this, D3DXVECTOR2(row.heightOffset, row.forwardOffset));
}

} // namespace QNL
