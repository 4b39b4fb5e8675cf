-- The barn stores the village's goods in piles around its walls.
Barn = buildingClass('Barn', BaseBuilding)

function Barn:generateResourceArea()
    self:createResourceArea(D3DXVECTOR3(0, 0, self:getLengthCells() / 2 + 1), self:getWidthCells(), 2, 4, 50, true,
                            0.2, 0.2)
end

-- The village's stock as the game information counts it (every game second, from nothing):
-- the goods of every working store. The citizens fetch tools, clothes and fuel only while it
-- counts some.
local kindStorage = 10

function GameMap:updateVillageResources()
    local info = getGame():getGameInfo()
    for _, building in ipairs(self:getBuildings() or {}) do
        if building:getType() == kindStorage and building:isWorking() then
            for name, count in pairs(building:getResources()) do
                if count > 0 then
                    info:addStoredResource(name, count)
                end
            end
        end
    end
end
