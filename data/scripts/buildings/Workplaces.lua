-- Work buildings: their workers bring their products to a pile beside the building.
WorkBuilding = buildingClass('WorkBuilding', BaseBuilding)

function WorkBuilding:generateResourceArea()
    self:createResourceArea(D3DXVECTOR3(self:getWidthCells() / 2 + 1, 0, 0), 1, 2, 4, 10, true, 0.2, 0.2)
end

-- How far the workers of a building without an action radius go for its sources.
local defaultSourcesRadius = 25

-- A free worker's orders at a building that fells or breaks sources (its class "sourceClass":
-- 1 logs, 2 stone): the worker walks to the nearest source within the building's reach that
-- nobody works yet and mines it for the building; the yield is left in piles that the
-- carriers take to a barn. True while there is work.
function WorkBuilding:updateWorker(worker)
    local sourceClass = self.sourceClass
    if sourceClass == nil then
        return false
    end
    local radius = self:getActionRadius()
    if radius <= 0 then
        radius = defaultSourcesRadius
    end
    local source = getGameMap():findNearestResource(worker, sourceClass, radius, false)
    if source == nil then
        return false
    end
    worker:addTaskSetHint('@hint_mine@')
    worker:addTaskWalkTo(source:getPos3D(), 'forward', 1.2, 3.0)
    worker:addTaskMineResource(source, self)
    worker:addTaskResetHint()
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
