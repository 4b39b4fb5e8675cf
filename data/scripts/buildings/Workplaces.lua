-- Work buildings: their workers bring their products to a pile beside the building.
WorkBuilding = buildingClass('WorkBuilding', BaseBuilding)

function WorkBuilding:generateResourceArea()
    self:createResourceArea(D3DXVECTOR3(self:getWidthCells() / 2 + 1, 0, 0), 1, 2, 4, 10, true, 0.2, 0.2)
end

-- How far the workers of a building without an action radius go for its sources.
local defaultSourcesRadius = 25

-- A free worker's orders at a building that fells or breaks sources (its class "sourceClass":
-- 1 logs, 2 stone): the nearest free source within the building's reach goes to the map's
-- removal queue, whose mining job sends the nearest free hand, and the carriers take the
-- yield to a barn. One source waits per worker at most. True while there is work.
function WorkBuilding:updateWorker(worker)
    local sourceClass = self.sourceClass
    if sourceClass == nil then
        return false
    end
    local map = getGameMap()
    local at = self:getPos()
    local radius = self:getActionRadius()
    if radius <= 0 then
        radius = defaultSourcesRadius
    end
    local waiting = map:countResourcesToRemove(at, radius)
    if waiting >= self:getWorkerCount() then
        return true
    end
    local source = map:findFreeResourceSources(sourceClass, at, radius)[1]
    if source == nil then
        return waiting > 0
    end
    map:addResourceToRemove(source, false)
    return true
end

Woodcutter = buildingClass('Woodcutter', WorkBuilding)
Woodcutter.sourceClass = 1
Quarry = buildingClass('Quarry', WorkBuilding)
Quarry.sourceClass = 2

-- The workshop crafts the recipes it offers from the goods its workers bring.
Workshop = buildingClass('Workshop', WorkBuilding)

function Workshop:init()
    self:addCraftRecipes('iron')
    self:addCraftRecipes('tools')
end
