require 'scripts/classmask'

-- buildingClass(name, base) declares a building class that inherits from base (Building when
-- nil). Its "getFuncBitMask" sets bit i for each callback i of Building:getLuafuncNames() that
-- the class or one of its script bases defines; the native side calls no other callback.
function buildingClass(name, base)
    -- A configuration table loaded before the class keeps its "config".
    local previous = rawget(_G, name)
    local class = regMeta(name, base or Building)
    if type(previous) == 'table' and previous.config ~= nil then
        class.config = previous.config
    end
    defineFuncBitMask(class, Building)
    return class
end

-- The common building: it stands on the terrain and lays its building materials out in a row
-- of piles in front of its door side.
BaseBuilding = buildingClass('BaseBuilding')

function BaseBuilding:onHeightCalculation()
    local map = getGameMap()
    if map == nil then
        return 0
    end
    -- Not getBuildingCenter: it asks for this height.
    local position = self:getPos()
    return map:getTerrainHeight(position.x, position.y)
end

function BaseBuilding:generateResourceBuildArea()
    local columns = math.max(1, math.floor(self:getWidthCells() / 2))
    self:createResourceBuildArea(D3DXVECTOR3(0, 0, -(self:getLengthCells() / 2 + 1)), columns, 1, 4, 20, true, 0.2, 0.2)
end
