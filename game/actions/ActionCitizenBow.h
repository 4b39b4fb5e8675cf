// The first-person bow tool (type 17): while the player steers a citizen, a bow is held in
// front of the camera; pressing the primary button draws it (when no ability is active) and
// shows the arrow's predicted flight as a ribbon, releasing it shoots through the tool's
// ability. The flight and the shot belong to the citizen's script ("getArrowTrajectory",
// "arrowShot"). A cancel with the bow drawn lowers it; at rest it ends the tool. Main thread.
#pragma once

#include "game/actions/Action.h"
#include "game/actions/ToolHelp.h"

#include <engine/scene/BrushHandle.h>

#include <memory>
#include <string>
#include <vector>

namespace irrklang {
class ISound;
}

namespace QNL {

class Ability;
class SkeletalCharacter;
struct OverlayVertex;

class ActionCitizenBow : public Action {
public:
    static constexpr const char* characterFile = "anim/bow.xml";
    static constexpr const char* ribbonOverlay = "buildingPlace";

    // value is handed to the script's "arrowShot" unchanged, as an unsigned number.
    ActionCitizenBow(Ability* ability, float value);
    ~ActionCitizenBow() override;

    std::string getName() const override { return "ActionCitizenBow"; }
    // Loads the bow; a missing description or "Arrow" bone stops the program.
    void activate() override;
    bool process() override;
    void update(uint32_t ms) override;
    void onUpdateSkeleton() override;
    bool isDefaultTool() const override { return true; }

    // The controller's point count changed: the pose, the draw, the shot and the help.
    void onPointsChanged();
    // Where a shot starts (the "Arrow" bone) and its unit direction toward the view's target.
    void getArrowStart(D3DXVECTOR3& start, D3DXVECTOR3& direction) const;
    void stopStringSound();

    // The ribbon's six vertices per segment of the points, as seen through viewProjection.
    static std::vector<OverlayVertex> ribbonVertices(const std::vector<D3DXVECTOR3>& points,
                                                     const D3DXMATRIX& viewProjection);

    Ability* bowAbility = nullptr;
    uint32_t shotValue = 0;
    std::shared_ptr<SkeletalCharacter> bowCharacter;
    BrushHandle arrowBrush;
    bool aiming = false;
    irrklang::ISound* stringSound = nullptr;
    D3DXVECTOR3 trajectoryEnd{0.0f, 0.0f, 0.0f};
    std::vector<HelpLine> help;
    const std::vector<HelpLine>* helpLines() const override { return &help; }
    // The ribbon last handed to the renderer (empty while not aiming).
    std::vector<OverlayVertex> ribbon;

private:
    void newController();
    void playClip(const char* name);
    // The trajectory the citizen's script predicts for a shot from here.
    std::vector<D3DXVECTOR3> trajectory() const;
};

} // namespace QNL
