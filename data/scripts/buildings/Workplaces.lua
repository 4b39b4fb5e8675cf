-- Work buildings: their workers bring their products to a pile beside the building.
WorkBuilding = buildingClass('WorkBuilding', BaseBuilding)

function WorkBuilding:generateResourceArea()
    self:createResourceArea(D3DXVECTOR3(self:getWidthCells() / 2 + 1, 0, 0), 1, 2, 4, 10, true, 0.2, 0.2)
end

-- How far the workers of a building without an action radius go for its sources.
local defaultSourcesRadius = 25

-- How far the building's workers go for its sources.
function WorkBuilding:sourcesRadius()
    local radius = self:getActionRadius()
    if radius <= 0 then
        return defaultSourcesRadius
    end
    return radius
end

-- A free worker's orders at a building that fells or breaks sources (its class "sourceClass":
-- 1 logs, 2 stone): the worker walks to the nearest source within the building's reach that
-- nobody works yet and mines it for the building; the yield is left in piles that the
-- carriers take to a barn. True while there is work.
function WorkBuilding:updateWorker(worker)
    local sourceClass = self.sourceClass
    if sourceClass == nil then
        return false
    end
    local source = getGameMap():findNearestResource(worker, sourceClass, self:sourcesRadius(), false)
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

-- The gatherer's hut keeps a berry patch in its reach. A free gatherer first brings what it
-- carries to the nearest store that takes it; otherwise it picks the nearest bushes nobody
-- works yet (as many as it can carry) and plants a new bush where each one stood; with empty
-- hands and no bush to pick it plants one near the hut. True while there is work.
Gatherer = buildingClass('Gatherer', WorkBuilding)
Gatherer.plant = 'berry_bush'
Gatherer.product = 'berries'

local plantsClass = 8
local pickWork = 2000
local plantWork = 3000
-- How far from the hut's centre a new bush goes when there is none to pick.
local plantNear, plantFar = 4, 10

local function groundPoint(position)
    return D3DXVECTOR3(position.x, 0, position.y)
end

-- The worker walks to the spot, picks the bush standing there (when one is given), works and
-- plants a new bush where it stands.
local function tendSpot(worker, position, work, bush)
    worker:addTaskWalkTo(groundPoint(position), 'forward', 0.8, 3.0)
    if bush ~= nil then
        worker:addTaskPickResource(bush)
    end
    worker:addTaskWork(work, 'harvest', '')
    worker:addTaskCreateResource(Gatherer.plant, position)
end

-- Carries the worker's product to the nearest store that takes it.
function Gatherer:deliver(worker)
    local count = worker:getResourceCount(self.product)
    if count <= 0 then
        return false
    end
    local store = getGameMap():getNearestBarnToDeposit(worker, worker:getPos(), self.product, count, false, nil)
    if store == nil then
        return false
    end
    worker:addTaskSetHint('@hint_store_res@')
    worker:addTaskWalkTo(store:getDoorPosition(worker), 'forward', 1.5, 6.0)
    worker:addTaskDepositInventory(store, self.product, count)
    worker:addTaskResetHint()
    return true
end

-- Queues the picks of one trip; false when there is no bush to pick.
function Gatherer:pickBushes(worker)
    local map = getGameMap()
    local free = worker:getCarryingCapacity() - worker:getResourcesWeight()
    local weight = math.max(getResourceCfg(self.product).weight, 1)
    local picks = 0
    while true do
        local source = map:findNearestResource(worker, plantsClass, self:sourcesRadius(), false)
        if source == nil or source:getResourceCount() * weight > free then
            break
        end
        if picks == 0 then
            worker:addTaskSetHint('@hint_gather@')
        end
        free = free - source:getResourceCount() * weight
        tendSpot(worker, source:getPos(), pickWork, source)
        picks = picks + 1
    end
    if picks > 0 then
        worker:addTaskResetHint()
    end
    return picks > 0
end

function Gatherer:updateWorker(worker)
    if self:deliver(worker) or self:pickBushes(worker) then
        return true
    end
    -- Berries in hand that no store has room for: the gatherer waits.
    if worker:getResourceCount(self.product) > 0 then
        return false
    end
    local centre = self:getPos()
    local angle = worker:rand(0, 359) * math.pi / 180
    local distance = worker:rand(plantNear, plantFar)
    local position = D3DXVECTOR2(centre.x + math.cos(angle) * distance, centre.y + math.sin(angle) * distance)
    if not worker:canWalk(groundPoint(position), 0) then
        return false
    end
    worker:addTaskSetHint('@hint_plant@')
    tendSpot(worker, position, plantWork, nil)
    worker:addTaskResetHint()
    return true
end
