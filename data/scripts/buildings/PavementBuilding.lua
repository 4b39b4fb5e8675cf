-- Pavements keep the settings the pavement tool gives them (kind, height above the terrain,
-- depth, preview) and enter their block into the map's pavement tiles once laid.
PavementBuilding = buildingClass('PavementBuilding')

PavementBuilding.onHeightCalculation = BaseBuilding.onHeightCalculation
PavementBuilding.updateBuild = BaseBuilding.updateBuild

local settings = setmetatable({}, { __mode = 'k' })

function PavementBuilding:setSettings(kind, height, depth, preview)
    settings[self] = { kind = kind, height = height, depth = depth, preview = preview }
end

-- The block enters the map's tiles with its height (the terrain at its anchor plus the height
-- the tool gave) and its kind.
function PavementBuilding:onCreate()
    if pavementTiles then
        local p = self:getPos()
        local s = settings[self] or { kind = 0, height = 0 }
        local ground = getGameMap():getTerrainHeight(p.x, p.y)
        pavementTiles[math.floor(p.x / 4) .. ',' .. math.floor(p.y / 4)] = { height = ground + (s.height or 0), kind = s.kind }
    end
end
