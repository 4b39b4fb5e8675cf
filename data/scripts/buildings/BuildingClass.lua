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

-- The point on the ground under a map position (its height is found by the walk).
function groundPoint(position)
    return D3DXVECTOR3(position.x, 0, position.y)
end

-- Construction states whose builders work at the site's "Build_" places.
local stateTerramorphing = 2
local stateConstruction = 3
local stateDemolition = 6
-- Road builders work at the road's door.
local kindRoad = 12
-- One builder's place for every this many cells of a side.
local ringPlaceSpacing = 2

-- A site whose model gives it no "Build_" places (a building whose ground is being shaped has
-- no model yet; a terrain shaping site, a pavement or a field has none at all) gets them on the
-- ring of cells around the ground it works on, so that builders find a place to stand.
function Building:onPivotsGeneration()
    local state = self:getState()
    if state ~= stateTerramorphing and state ~= stateConstruction and state ~= stateDemolition then
        return
    end
    if self:getType() == kindRoad or #self:Building__getPivots('Build_') ~= 0 then
        return
    end
    local area = self:getCleaningArea()
    local low, high = area:getPtMin(), area:getPtMax()
    local x0, y0 = math.floor(low.x) - 0.5, math.floor(low.y) - 0.5
    local x1, y1 = math.ceil(high.x) + 0.5, math.ceil(high.y) + 0.5
    local places = {}
    for x = x0 + 1, x1 - 1, ringPlaceSpacing do
        places[#places + 1] = { x, y0 }
        places[#places + 1] = { x, y1 }
    end
    for y = y0 + 1, y1 - 1, ringPlaceSpacing do
        places[#places + 1] = { x0, y }
        places[#places + 1] = { x1, y }
    end
    for i, place in ipairs(places) do
        self:addPivot('Build_' .. i, D3DXVECTOR3(place[1], 0, place[2]), D3DXVECTOR3(0, 0, 1), true)
    end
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

-- Construction work. A builder's step is this many milliseconds of work; the flag is set on a
-- site whose materials are all delivered.
local buildStep = 3000
local buildFlagMaterialsComplete = 0x80
-- How far a labourer looks for a barn with the material when the game configuration does not say.
local defaultBuildResourcesRadius = 100

function buildResourcesRadius()
    return configRadius('findBuildResourcesRadius', defaultBuildResourcesRadius)
end

-- Whole units of the resource the citizen can still carry.
function carryableUnits(citizen, resource)
    local free = citizen:getCarryingCapacity() - citizen:getResourcesWeight()
    if free <= 0 then
        return 0
    end
    local weight = getResourceCfg(resource).weight
    if weight == 0 then
        return free
    end
    return math.floor(free / weight)
end

-- The names of a resource table in name order.
local function sortedNames(list)
    local names = {}
    for name in pairs(list) do
        names[#names + 1] = name
    end
    table.sort(names)
    return names
end

-- One carrying trip under the hint: from the door of one building to the door of the other.
function carryTrip(citizen, hint, from, to, name, amount)
    citizen:addTaskSetHint(hint)
    citizen:addTaskWalkTo(from:getDoorPosition(citizen), 'forward', 1.5, 6.0)
    citizen:addTaskRetrieveFromStorage(from:getUID(), name, amount)
    citizen:addTaskWalkTo(to:getDoorPosition(citizen), 'forward', 1.5, 6.0)
    citizen:addTaskDepositInventory(to, name, amount)
    citizen:addTaskResetHint()
end

-- The citizen walks to the door of the building and puts the amount of the resource it
-- carries there, under the storing hint.
function carryInto(citizen, building, name, amount)
    citizen:addTaskSetHint('@hint_store_res@')
    citizen:addTaskWalkTo(building:getDoorPosition(citizen), 'forward', 1.5, 6.0)
    citizen:addTaskDepositInventory(building, name, amount)
    citizen:addTaskResetHint()
end

-- The labourer fetches the first material (in name order) that the site still misses from the
-- nearest barn that has some to give, and puts it into the site's build storage. The site and
-- the barn reserve the amounts at once, so the next labourer fetches what is still missing.
local function fetchMissingMaterial(site, citizen)
    local map = getGameMap()
    local at = site:getPos()
    local required = site:getResourcesToBuilding()
    for _, name in ipairs(sortedNames(required)) do
        local missing = required[name] - (site:getResourceCount(name) + site:getPutReservation(name)
            + site:getPickReservation(name))
        if missing > 0 then
            local barn = map:getNearestBarnWithRes(citizen, at, name, false, false, buildResourcesRadius())
            if barn ~= nil then
                local available = barn:getResourceCount(name) + barn:getPickReservation(name)
                local amount = math.min(missing, available, carryableUnits(citizen, name))
                if amount > 0 then
                    carryTrip(citizen, '@hint_bring_material@', barn, site, name, amount)
                    return true
                end
            end
        end
    end
    return false
end

-- The barn for a load of the resource from the site and how much of it goes there: the
-- nearest barn that takes the whole load, else the nearest with room for part of it (the
-- rest goes on a later trip); nil when no barn has room for any.
local function barnForLoad(citizen, site, name, amount)
    local map = getGameMap()
    local barn = map:getNearestBarnToDeposit(citizen, site:getPos(), name, amount, false, nil)
    if barn ~= nil then
        return barn, amount
    end
    barn = map:getNearestBarnToDeposit(citizen, site:getPos(), name, 1, false, nil)
    if barn == nil then
        return nil, 0
    end
    return barn, math.min(amount, barn:getFreeSpace())
end

-- The citizen carries a load of the resource from the building to the nearest barn with room
-- for it (part of it when no barn takes it all); false when no barn has room for any.
function carryLoadToBarn(citizen, from, name, load)
    local barn, amount = barnForLoad(citizen, from, name, load)
    if barn == nil or amount <= 0 then
        return false
    end
    carryTrip(citizen, '@hint_store_res@', from, barn, name, amount)
    return true
end

-- The labourer carries what the site holds beyond its needs (in demolition: everything) to the
-- nearest barn with room, one load of the first such resource (in name order) a barn takes.
local function carryOutSurplus(site, citizen)
    local stored = site:getResources()
    local need = site:getResourcesToBuilding()
    for _, name in ipairs(sortedNames(stored)) do
        local surplus = stored[name] + site:getPickReservation(name) - (need[name] or 0)
        local load = math.min(surplus, carryableUnits(citizen, name))
        if name ~= 'water' and load > 0 and carryLoadToBarn(citizen, site, name, load) then
            return true
        end
    end
    return false
end

-- A labourer's trip for the site; false when there is nothing it can carry.
local function carryForSite(site, citizen)
    if not citizen:isStorageEmpty() then
        return false
    end
    return fetchMissingMaterial(site, citizen) or carryOutSurplus(site, citizen)
end

-- The builder walks to a free building place of the site (its door when none is free) and
-- works one step on it; negative work tears it down.
local function constructStep(site, citizen, work)
    local pivot = site:getFreeWorkerPivot('Build_', citizen)
    local target = pivot:isValid() and pivot:getPos3D() or site:getDoorPosition(citizen)
    citizen:addTaskSetHint('@hint_build@')
    citizen:addTaskWalkTo(target, 'forward', 0.5, 3.0)
    citizen:addTaskWork(buildStep, 'build', 'sounds/hammer-2.ogg')
    citizen:addTaskConstruct(site, work)
    citizen:addTaskResetHint()
end

-- The site's orders for a citizen that the map sends: a labourer (builder false) carries for
-- it and is refused (-1) when there is nothing to carry; a builder clears the site, builds,
-- helps carrying while materials are missing, or waits (0); -1 releases a builder the site
-- has no use for.
function BaseBuilding:updateBuild(citizen, builder)
    local state = self:getState()
    if not builder then
        if (state == 3 or state == 6) and carryForSite(self, citizen) then
            return 1
        end
        return -1
    end
    if state == 1 then
        -- Nothing left to clear (-1): the site starts building with its next update.
        return math.max(self:planeBuilderPrepareBuild(citizen), 0)
    end
    if state == 2 or (state == 3 and self:getWorkStatus(buildFlagMaterialsComplete)) then
        constructStep(self, citizen, buildStep)
        return 1
    end
    if state == 3 then
        return carryForSite(self, citizen) and 1 or 0
    end
    if state == 6 then
        if carryForSite(self, citizen) then
            return 1
        end
        if self:isStorageEmpty() then
            constructStep(self, citizen, -buildStep)
            return 1
        end
        return 0
    end
    return -1
end

-- A building without a configuration, a terrain shaping site, has no script class of its own:
-- Building answers for it. A configured building of a class without a mask keeps none.
Building.updateBuild = BaseBuilding.updateBuild
defineFuncBitMask(Building, Building)
local siteFuncBitMask = Building.getFuncBitMask
function Building:getFuncBitMask()
    if self:getDescription() ~= nil then
        return 0
    end
    return siteFuncBitMask(self)
end
