-- Pavements keep the settings the pavement tool gives them (kind, height above the terrain,
-- depth, preview) and enter their block into the map's pavement tiles once laid.
PavementBuilding = buildingClass('PavementBuilding')

PavementBuilding.onHeightCalculation = BaseBuilding.onHeightCalculation
PavementBuilding.updateBuild = BaseBuilding.updateBuild

local settings = setmetatable({}, { __mode = 'k' })

function PavementBuilding:setSettings(kind, height, depth, preview)
    settings[self] = { kind = kind, height = height, depth = depth, preview = preview }
end

function PavementBuilding:onCreate()
    if pavementTiles then
        local p = self:getPos()
        pavementTiles[math.floor(p.x / 4) .. ',' .. math.floor(p.y / 4)] = true
    end
end
