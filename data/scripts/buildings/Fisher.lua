-- The fisher's hut stands by the water. A free fisher first brings what it carries to the
-- nearest store that takes it; otherwise it goes to a place on the shore within the hut's reach
-- and casts: each cast takes the fish of one water cell before it, if one is there, and the
-- catch goes into its hands. It fishes on while it has room for another catch. The water
-- restocks its cells by itself. True while there is work.
Fisher = buildingClass('Fisher', WorkBuilding)
Fisher.product = 'fish'
-- Fish a cell's catch gives, the milliseconds of a cast, and the water cells a cast reaches.
Fisher.catch = 2
Fisher.castWork = 6000
local castReach = 2

-- The shore is searched on rings this far apart, in this many directions.
local shoreRingStep = 2
local shoreDirections = 16

local function isWater(map, x, y)
    return map:getTerrainHeight(x, y) <= 0
end

-- The water cell centres that a cast from the place reaches, nearest first.
local function castCells(map, place)
    local cells = {}
    for dy = -castReach, castReach do
        for dx = -castReach, castReach do
            local x, y = math.floor(place.x) + dx + 0.5, math.floor(place.y) + dy + 0.5
            if isWater(map, x, y) then
                cells[#cells + 1] = { x = x, y = y, d = (x - place.x) ^ 2 + (y - place.y) ^ 2 }
            end
        end
    end
    table.sort(cells, function(a, b) return a.d < b.d end)
    return cells
end

-- A place on dry, walkable ground with water within a cast's reach, searched from a ring and
-- a direction drawn by the worker, so that the fishers spread along the shore and come back to
-- the cells they emptied only now and then; nil when the hut's reach has none.
function Fisher:shorePlace(worker)
    local map = getGameMap()
    local centre = self:getPos()
    local rings = math.max(1, math.floor(self:sourcesRadius() / shoreRingStep))
    local firstRing = worker:rand(0, rings - 1)
    local first = worker:rand(0, shoreDirections - 1)
    for ring = 0, rings - 1 do
        local r = ((firstRing + ring) % rings + 1) * shoreRingStep
        for i = 0, shoreDirections - 1 do
            local angle = (first + i) % shoreDirections * 2 * math.pi / shoreDirections
            local place = D3DXVECTOR2(centre.x + math.cos(angle) * r, centre.y + math.sin(angle) * r)
            if not isWater(map, place.x, place.y) and #castCells(map, place) > 0
                and worker:canWalk(groundPoint(place), 0) then
                return place
            end
        end
    end
    return nil
end

function Fisher:canCarryCatch(worker)
    return carryableUnits(worker, self.product) >= self.catch
end

function Fisher:updateWorker(worker)
    if WorkBuilding.needsCare(worker) then
        return false
    end
    local carried = worker:getResourceInStorage()
    if carried ~= '' and (carried ~= self.product or not self:canCarryCatch(worker)) then
        return self:storeCarried(worker, carried)
    end
    local place = self:shorePlace(worker)
    if place == nil then
        return carried ~= '' and self:storeCarried(worker, carried)
    end
    worker:addTaskSetHint('@hint_fish@')
    worker:addTaskWalkTo(groundPoint(place), 'forward', 0.8, 3.0)
    worker:addTaskWork(self.castWork, 'craft', '')
    worker:addTaskCallEvent(self, 'cast', 0, worker:getUID())
    worker:addTaskResetHint()
    return true
end

-- The end of a cast (p2 the fisher): the first water cell within reach of where the fisher
-- stands that holds a fish gives it its catch.
function Fisher:onEvent(name, _, fisherUid)
    local fisher = name == 'cast' and getGameMap():getLiveObjectByUID(fisherUid) or nil
    if fisher == nil then
        return
    end
    local map = getGameMap()
    for _, cell in ipairs(castCells(map, fisher:getPos())) do
        if map:fishing(D3DXVECTOR2(cell.x, cell.y)) then
            local amount = math.min(self.catch, carryableUnits(fisher, self.product))
            if amount > 0 then
                fisher:depositResource(self.product, amount)
            end
            return
        end
    end
end
