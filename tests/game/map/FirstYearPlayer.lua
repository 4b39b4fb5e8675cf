-- A careful player's first year, through the map script's calls only. firstYearTurn() is
-- called every game half-minute: it finds the settlement's stores by their names, then places
-- what the settlement lacks, one site at a time, on free ground around the start point; where
-- the first of the kinds below that it wants finds no place, the next is placed.
--   * a woodcutter first: the barn's logs are all the settlement has to build with;
--   * a vegetable field, where the fewest trees and rocks stand (the builders clear them
--     first), once the houses of the start stand;
--   * a quarry once the barn holds less stone than two more houses take;
--   * a house whenever fewer than three beds are free (houses hold five; a burnt-out one none);
--   * once a house of its own stands, a fisher's hut on the free ground by the water nearest
--     the houses;
--   * a woodshed once the woodcutter stands and the barn holds the logs for it and a house;
--   * a second gatherer's hut once there are ten citizens, a third at sixteen;
--   * a second barn near the houses once there are twenty citizens;
--   * a granary more whenever the granaries are three-quarters full (three at most), so that
--     the harvest and the catch find room beside the berries.
-- Workers: the field gets up to two farmers (as many as its cells take) and the fisher's hut a
-- fisher first, then each gatherer's hut three, the woodcutter and the quarry two each, of the
-- citizens without a profession, one of whom always stays free to carry. When nobody is free
-- for the field or the fisher, the quarry, then a gatherer's hut (down to one), then the
-- woodcutter (down to one) gives up a worker for them. The woodshed gets a chopper while the
-- barns hold fewer than firewoodPerHouse a house (winterFirewoodPerHouse from autumn on, or in
-- the cold) and the logs of a house to spare; otherwise its chopper goes back to the free
-- citizens. Before the winter a short stock is not left to the free citizens: when none is
-- free, the quarry, then the woodcutter (down to one), then a gatherer's hut (down to one),
-- then the fisher's hut, then the field (down to one) gives up a worker for the woodshed. In
-- the frost the outdoor crews (the farmers and fishers too) rest at home while the granaries
-- hold enough to feed everybody: the houses' firewood warms those who come in from the cold,
-- not those at work outside.
-- firstYearStatus() describes the settlement for the driver's log.

firstYearPlayer = { placed = 0, log = {}, nowhere = {}, promised = 0 }

local stateBuilt = 4
local stateRuin = 10
local houseBeds = 5
-- The houses a new game starts with.
local startHouses = 2
-- The crews rest below this temperature while the granary holds this much food a citizen.
local restBelow = 1
local restFoodPerCitizen = 20
local outdoorProfessions = { 'gatherer', 'woodcutter', 'miner', 'farmer', 'fisher' }
-- The logs a woodshed costs, and the firewood the barns keep for each house.
local woodshedLogs = 12
local houseLogs = 20
local firewoodPerHouse = 6
local winterFirewoodPerHouse = 20
-- Autumn is the third season; winter follows it.
local autumn = 2
-- The crews that give up a worker to the woodshed, in order, and the workers each keeps.
local spareCrews = { { 'Quarry', 0 }, { 'Woodcutter', 1 }, { 'Gatherer', 1 }, { 'Fisher', 0 }, { 'Field', 1 } }
-- Those that give one up to the field and the fisher's hut.
local foodSpareCrews = { { 'Quarry', 0 }, { 'Gatherer', 1 }, { 'Woodcutter', 1 } }
-- The field's side in cells (two by two plant cells inside its border) and its farmers; the
-- fisher's hut's fishers, and how near the water it stands.
local fieldSide = 10
local fieldCrew = 2
local fisherCrew = 1
local shoreReach = 8
-- A granary more once the granaries hold this share of their room, up to this many.
local granaryFullShare = 0.75
local granariesAtMost = 3

local function buildingsNamed(map, name)
    local list = {}
    for _, building in ipairs(map:getBuildings() or {}) do
        if building:getName() == name then
            list[#list + 1] = building
        end
    end
    return list
end

local function countInState(list, state)
    local count = 0
    for _, building in ipairs(list) do
        if building:getState() == state then
            count = count + 1
        end
    end
    return count
end

-- Whether the finished stores are filled to the share of their room.
local function filledTo(list, share)
    local capacity, free = 0, 0
    for _, store in ipairs(list) do
        if store:getState() == stateBuilt then
            capacity = capacity + store:getCapacity()
            free = free + math.max(store:getFreeSpace(), 0)
        end
    end
    return capacity > 0 and capacity - free >= capacity * share
end

local function ruinsOf(list)
    return countInState(list, stateRuin)
end

local function sitesOf(list)
    return #list - countInState(list, stateBuilt) - ruinsOf(list)
end

local function stored(map, storeName, resource)
    local total = 0
    for _, store in ipairs(buildingsNamed(map, storeName)) do
        total = total + store:getResourceCount(resource)
    end
    return total
end

-- Every food the granaries hold, in units.
local function granaryFood(map)
    local total = 0
    for _, food in ipairs(getFoodTypes()) do
        total = total + stored(map, 'Granary', food)
    end
    return total
end

-- The helpers a longer game's player shares.
firstYearPlayer.buildingsNamed = buildingsNamed
firstYearPlayer.countInState = countInState
firstYearPlayer.filledTo = filledTo
firstYearPlayer.stored = stored
firstYearPlayer.granaryFood = granaryFood

-- Free ground for the building (size cells square for a field, else its own size): the first
-- place of a square spiral around the start point, at least minRing cells out, every spacing
-- cells, where the map allows it and no other building stands within clearance cells of it
-- (the ways between them stay open). With cost(x, y) given, the free place of the lowest cost
-- (nil: not there), the nearest of equal ones.
local function freePlace(map, name, minRing, clearance, size, cost)
    local start = map:getStartPoint()
    local spacing = 5
    local bestX, bestY, bestCost
    for ring = math.floor(minRing / spacing), 12 do
        local r = ring * spacing
        for step = -r, r, spacing do
            local candidates = { { step, -r }, { step, r }, { -r, step }, { r, step } }
            for _, offset in ipairs(candidates) do
                local x, y = start.x + offset[1], start.y + offset[2]
                if map:canBuild(name, x, y, 0, size, size) then
                    local near = map:findBuildings(D3DXVECTOR2(x + 0.5, y + 0.5), clearance)
                    if near == nil or #near == 0 then
                        if cost == nil then
                            return x, y
                        end
                        local c = cost(x, y)
                        if c == 0 then
                            return x, y
                        elseif c ~= nil and (bestCost == nil or c < bestCost) then
                            bestX, bestY, bestCost = x, y, c
                        end
                    end
                end
            end
        end
    end
    return bestX, bestY
end

local function place(map, name, minRing, size, cost)
    size = size or 0
    local x, y = freePlace(map, name, minRing, 4 + math.floor(size / 2), size, cost)
    if x == nil then
        return nil
    end
    local site = map:createBuilding(name, x + 0.5, y + 0.5, 0, size, size, nil, 0)
    if site ~= nil then
        firstYearPlayer.placed = firstYearPlayer.placed + 1
        firstYearPlayer.log[#firstYearPlayer.log + 1] = name .. ' ' .. x .. ',' .. y
    end
    return site
end

-- The trees and rocks on the square of side cells around the place, which the builders would
-- clear one at a time before they build.
local function clutter(map, x, y, side)
    local someone = (map:getWorkers() or {})[1]
    if someone == nil then
        return 0
    end
    local count = 0
    for _, sourceClass in ipairs({ 1, 2 }) do
        count = count + #(map:findResourceSources(D3DXVECTOR2(x + 0.5, y + 0.5), someone, sourceClass, side * 0.71) or {})
    end
    return count
end

-- The distance from the place to the nearest water along eight directions; 0 when there is
-- none within shoreReach cells.
local function waterDistance(map, x, y)
    for distance = 1, shoreReach do
        for dy = -1, 1 do
            for dx = -1, 1 do
                if (dx ~= 0 or dy ~= 0) and map:getTerrainHeight(x + 0.5 + dx * distance, y + 0.5 + dy * distance) <= 0 then
                    return distance
                end
            end
        end
    end
    return 0
end

-- The citizens without a profession that this turn has not asked for yet.
local function unasked(map)
    return map:getUnemployedCount() - firstYearPlayer.promised
end

-- By the water, the nearer the houses the better: the fishers walk home to eat. Nil away
-- from the water.
local function shoreCost(map, x, y)
    if waterDistance(map, x, y) == 0 then
        return nil
    end
    local start = map:getStartPoint()
    return (x - start.x) ^ 2 + (y - start.y) ^ 2
end

-- Gives a built workplace a crew of up to crew workers from the citizens without a
-- profession, keeping one of them free to carry. The map picks the workers in its next step,
-- so those already asked for in this turn still count as free until then.
local function staff(map, building, crew)
    if building:getState() ~= stateBuilt then
        return
    end
    local missing = math.min(crew, building:getMaxWorkerCount()) - building:getWorkerCount()
    local idle = unasked(map) - 1
    if missing > 0 and idle > 0 then
        local profession = building:getProfession()
        local count = math.min(missing, idle)
        map:changeProfession(profession, map:getProfessionalCount(profession) + count, building)
        firstYearPlayer.promised = firstYearPlayer.promised + count
    end
end

-- Frees one worker of the first of the crews that can spare one; true when one was freed.
local function freeWorker(map, crews)
    for _, crew in ipairs(crews) do
        for _, building in ipairs(buildingsNamed(map, crew[1])) do
            if building:getState() == stateBuilt and building:getWorkerCount() > crew[2] then
                local profession = building:getProfession()
                map:changeProfession(profession, map:getProfessionalCount(profession) - 1, building)
                return true
            end
        end
    end
    return false
end

function firstYearTurn()
    local map = getGameMap()
    firstYearPlayer.promised = 0
    local citizens = #(map:getWorkers() or {})
    local houses = buildingsNamed(map, 'House')
    local woodcutters = buildingsNamed(map, 'Woodcutter')
    local gatherers = buildingsNamed(map, 'Gatherer')
    local quarries = buildingsNamed(map, 'Quarry')
    local barns = buildingsNamed(map, 'Barn')
    local granaries = buildingsNamed(map, 'Granary')
    local woodsheds = buildingsNamed(map, 'Woodshed')
    local fields = buildingsNamed(map, 'Field')
    local fishers = buildingsNamed(map, 'Fisher')
    local logs = stored(map, 'Barn', 'logs')

    -- One site at a time: the builders finish what is begun before more is asked of them.
    local sites = sitesOf(houses) + sitesOf(woodcutters) + sitesOf(gatherers) + sitesOf(quarries) + sitesOf(barns)
        + sitesOf(granaries) + sitesOf(woodsheds) + sitesOf(fields) + sitesOf(fishers)
    if sites == 0 then
        local ownHouse = countInState(houses, stateBuilt) > startHouses
        -- In order: whether it is wanted, the kind, the nearest ring, the field's size and the
        -- cost of a place. The first wanted one that finds a place is placed.
        local wants = {
            { #woodcutters == 0, 'Woodcutter', 10 },
            { #fields == 0 and countInState(houses, stateBuilt) >= startHouses, 'Field', 10, fieldSide,
              function(x, y) return clutter(map, x, y, fieldSide) end },
            { #quarries == 0 and stored(map, 'Barn', 'stone') < 12, 'Quarry', 15 },
            { (#houses - ruinsOf(houses)) * houseBeds - citizens < 3, 'House', 10 },
            { #fishers == 0 and ownHouse, 'Fisher', 10, 0, function(x, y) return shoreCost(map, x, y) end },
            { #woodsheds == 0 and countInState(woodcutters, stateBuilt) > 0 and logs >= woodshedLogs + houseLogs,
              'Woodshed', 10 },
            { (citizens >= 10 and #gatherers < 2) or (citizens >= 16 and #gatherers < 3), 'Gatherer', 15 },
            { citizens >= 20 and #barns < 2, 'Barn', 15 },
            { #granaries < granariesAtMost and filledTo(granaries, granaryFullShare), 'Granary', 15 },
        }
        for _, want in ipairs(wants) do
            local name = want[2]
            if want[1] and not firstYearPlayer.nowhere[name] then
                if place(map, name, want[3], want[4], want[5]) ~= nil then
                    break
                end
                -- A kind that looks for its place on the whole spiral does not look again.
                firstYearPlayer.nowhere[name] = want[5] ~= nil or nil
            end
        end
    end

    -- Firewood while the barns are short of it and the logs last; the chopper works indoors.
    -- Before the winter the stock is made by a worker taken from a crew if nobody is free.
    local houseCount = countInState(houses, stateBuilt)
    local coldAhead = getGame():getSeason() >= autumn or getGame():getTemperature() < restBelow
    local perHouse = coldAhead and winterFirewoodPerHouse or firewoodPerHouse
    if stored(map, 'Barn', 'firewood') < houseCount * perHouse and logs >= houseLogs then
        for _, building in ipairs(woodsheds) do
            if coldAhead and building:getState() == stateBuilt and building:getWorkerCount() == 0
                and unasked(map) < 2 then
                freeWorker(map, spareCrews)
            end
            staff(map, building, 1)
        end
    elseif map:getProfessionalCount('woodchopper') > 0 then
        map:changeProfession('woodchopper', 0, nil)
    end

    local food = granaryFood(map)
    if getGame():getTemperature() < restBelow and food >= citizens * restFoodPerCitizen then
        for _, profession in ipairs(outdoorProfessions) do
            if map:getProfessionalCount(profession) > 0 then
                map:changeProfession(profession, 0, nil)
            end
        end
        return
    end

    -- Food first: the field and the fisher's hut, with a worker from a crew when nobody is
    -- free, then the gatherers' huts; the woodcutter and the quarry after them.
    for _, crew in ipairs({ { fields, fieldCrew }, { fishers, fisherCrew } }) do
        for _, building in ipairs(crew[1]) do
            if building:getState() == stateBuilt
                and building:getWorkerCount() < math.min(crew[2], building:getMaxWorkerCount()) and unasked(map) < 2 then
                freeWorker(map, foodSpareCrews)
            end
            staff(map, building, crew[2])
        end
    end
    for _, building in ipairs(gatherers) do
        staff(map, building, 3)
    end
    for _, building in ipairs(woodcutters) do
        staff(map, building, 2)
    end
    for _, building in ipairs(quarries) do
        staff(map, building, 2)
    end
end

function firstYearStatus()
    local map = getGameMap()
    local sites = ''
    for _, building in ipairs(map:getBuildings() or {}) do
        if building:getState() ~= stateBuilt then
            sites = sites .. ' ' .. building:getName() .. ':' .. building:getState()
        end
    end
    local houses = ''
    for _, house in ipairs(buildingsNamed(map, 'House')) do
        local at = house:getPos()
        houses = houses .. ' (' .. at.x .. ',' .. at.y .. ') ' .. house:getState() .. ':' .. house:getLivingCount() .. '/'
            .. house:getResourceCount('berries') .. '/' .. house:getResourceCount('bread')
    end
    local foods = ''
    for _, food in ipairs(getFoodTypes()) do
        local count = stored(map, 'Granary', food)
        if count > 0 then
            foods = foods .. ' ' .. food .. ' ' .. count
        end
    end
    local crews = ''
    for _, profession in ipairs({ 'builder', 'gatherer', 'farmer', 'fisher', 'woodcutter', 'miner', 'woodchopper' }) do
        crews = crews .. ' ' .. profession .. ' ' .. map:getProfessionalCount(profession)
    end
    return #(map:getWorkers() or {}) .. ' citizens (' .. crews:sub(2) .. '), food ' .. granaryFood(map) .. ' (' .. foods:sub(2)
        .. '), logs ' .. stored(map, 'Barn', 'logs')
        .. ', firewood ' .. stored(map, 'Barn', 'firewood')
        .. ', houses (state:living/berries/bread)' .. houses .. ', sites' .. sites
end
