// The first-person tree-planting tool (type 16): while the player steers a citizen, a small
// preview tree stands where the view's centre meets the terrain (sunk out of sight where no
// tree may grow or out of the citizen's reach), the wheel chooses the kind of tree and the
// primary button plants one through the tool's ability; the secondary button ends the tool.
// The GUI cursor is hidden while it is current. Main thread only.
#pragma once

#include "game/actions/Action.h"
#include "game/actions/ToolHelp.h"

#include <engine/scene/BrushHandle.h>

#include <string>
#include <vector>

namespace QNL {

class Ability;

class ActionCitizenTreePlanting : public Action {
public:
    static constexpr float minTreeDistance = 2.5f;

    // number is kept for the scripts' call form and not used.
    explicit ActionCitizenTreePlanting(Ability* ability, float number = 0.0f);
    ~ActionCitizenTreePlanting() override;

    std::string getName() const override { return "ActionCitizenTreePlanting"; }
    void activate() override;
    // True when a tree was planted.
    bool process() override;
    void update(uint32_t ms) override;
    bool isDefaultTool() const override { return true; }
    void onWheel(int amount) override { selectNextTree(amount > 0); }
    float getRangeRadius() const override;
    void getRangeCenter(float& x, float& z) const override;
    void getRangeColor(float& r, float& g, float& b, float& a) const override;

    // The next (or previous) generation entry that is a tree; the preview follows.
    void selectNextTree(bool forward);
    // A tree of the chosen kind may grow at the world point (x, z).
    bool canPlantAt(const D3DXVECTOR2& point) const;
    // Within the planting range of the controlled citizen.
    bool isInRange(const D3DXVECTOR2& point) const;
    void updateHelp();

    std::string treeName;
    BrushHandle preview;
    Ability* ability = nullptr;
    std::vector<HelpLine> help;
    const std::vector<HelpLine>* helpLines() const override { return &help; }

protected:
    // The terrain point under the centre of the view; false when there is none.
    virtual bool viewCentrePoint(D3DXVECTOR3& out) const;

private:
    void updateTreePreview();
    void removePreview();
};

} // namespace QNL
