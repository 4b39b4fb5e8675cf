-- The careful player of a game of several years: the first year's player (FirstYearPlayer.lua,
-- loaded first) takes its turn, then this one adds what a growing settlement needs once no
-- site of any kind is unfinished:
--   * a well among the houses once three houses stand, one for every six houses;
--   * a herbalist's hut at twelve citizens, a hospital at twenty (its healers fetch the herbs);
--   * a second field at twenty citizens, a third at thirty; a second woodcutter at twenty-five;
--   * a gatherer's hut more for every eight citizens past sixteen (six at most);
--   * a granary more past the first year's three while they are three-quarters full (six at
--     most), a barn more while the barns are (four at most), and a second fisher's hut at
--     twenty citizens.
--   * past twelve citizens a house more while fewer than five beds are free, or fewer than one
--     a built house once there are more than five houses (a woman conceives only while her
--     own house has a free bed, and a few free beds seldom lie in the young women's houses:
--     the citizens choose their houses by the ways to work and to a barn); a second woodshed
--     at twenty-five citizens; a smithy at twenty once the barns hold iron ore for it.
--   * a woodcutter more (four at most) on the nearest place with a forest once none has trees
--     left within its reach, a quarry more (three at most) by rocks once none has rocks left
--     and the stone runs short; these two even while another site is unfinished, which may
--     wait for their logs or stone (a kind that finds no such place is not looked for again).
-- Before the first year's turn the fields get their farmers (up to two), moved from a
-- gatherer's crew when nobody is free (that turn would take them from the quarry).
-- With food for a season in store (outside the frost) the first woodcutter with trees left
-- gets two workers while the barns hold fewer than 150 logs (each other one one) and each
-- quarry with rocks left one while they hold less than 40 stone, moved one a turn from a
-- gatherer's or herbalist's crew (down to one) when nobody is free. The first year's turn
-- staffs every field, fisher's, gatherer's, woodcutter's and quarry's; here the herbalists
-- (one, two at twenty-five citizens), the healers (one) and the smith (one) are staffed from
-- the citizens without a profession, keeping one free to carry. Once a hospital stands the
-- first herbalist's hut gets its first herbalist from a gatherer's crew (down to one) when
-- nobody is free: the hospital treats the heavy diseases with herbs only, and its sick wait
-- there for them.

longGamePlayer = { placed = 0, log = {}, nowhere = {} }

local stateBuilt = 4
local stateRuin = 10
local houseBeds = 5
local fieldCrew = 2
-- Past twelve citizens the houses keep this many beds free for the births, or one a house.
local spareBeds = 5
-- The woodcutters and the quarry are staffed while the granaries hold this much food a
-- citizen; the first woodcutter gets two while the barns hold fewer logs, the quarry one
-- while they hold less stone.
local foodForCrews = 30
local logsWanted = 150
local stoneWanted = 40
-- A woodcutter with fewer trees than this within its reach has felled its forest: a new one
-- goes to the nearest place with a forest of forestTrees.
local woodcutterReach = 25
local fewTrees = 8
local forestTrees = 25
-- The same for a quarry and its rocks.
local fewRocks = 2
local quarryRocks = 4

local named = firstYearPlayer.buildingsNamed
local storedIn = firstYearPlayer.stored
local filled = firstYearPlayer.filledTo

local function built(list)
    return firstYearPlayer.countInState(list, stateBuilt)
end

local function standing(list)
    return #list - firstYearPlayer.countInState(list, stateRuin)
end

local function unfinishedSites(map)
    for _, building in ipairs(map:getBuildings() or {}) do
        local state = building:getState()
        local name = building:getName()
        if state ~= stateBuilt and state ~= stateRuin and name ~= 'Road' and name ~= 'Stone_road' then
            return true
        end
    end
    return false
end

-- The first free place on a square spiral around the centre with no building within
-- clearance cells; with cost given the cheapest (nil cost: not there).
local function freeAround(map, name, centre, minRing, clearance, size, cost)
    local spacing = 4
    local bestX, bestY, bestCost
    for ring = math.floor(minRing / spacing), 16 do
        local r = ring * spacing
        for step = -r, r, spacing do
            for _, offset in ipairs({ { step, -r }, { step, r }, { -r, step }, { r, step } }) do
                local x, y = math.floor(centre.x) + offset[1], math.floor(centre.y) + offset[2]
                if map:canBuild(name, x, y, 0, size, size) then
                    local near = map:findBuildings(D3DXVECTOR2(x + 0.5, y + 0.5), clearance)
                    if near == nil or #near == 0 then
                        if cost == nil then
                            return x, y
                        end
                        local c = cost(x, y)
                        if c ~= nil and (bestCost == nil or c < bestCost) then
                            bestX, bestY, bestCost = x, y, c
                        end
                    end
                end
            end
        end
    end
    return bestX, bestY
end

local function placeAt(map, name, centre, minRing, size, cost)
    size = size or 0
    local x, y = freeAround(map, name, centre, minRing, 3 + math.floor(size / 2), size, cost)
    if x == nil then
        return nil
    end
    local site = map:createBuilding(name, x + 0.5, y + 0.5, 0, size, size, nil, 0)
    if site ~= nil then
        longGamePlayer.placed = longGamePlayer.placed + 1
        longGamePlayer.log[#longGamePlayer.log + 1] = name .. ' ' .. x .. ',' .. y
    end
    return site
end

-- The middle of the built houses (the start point without any).
local function housesCentre(map, houses)
    local sx, sy, n = 0, 0, 0
    for _, house in ipairs(houses) do
        if house:getState() == stateBuilt then
            local at = house:getPos()
            sx, sy, n = sx + at.x, sy + at.y, n + 1
        end
    end
    if n == 0 then
        return map:getStartPoint()
    end
    return { x = sx / n, y = sy / n }
end

-- The distance to the nearest water along eight directions within eight cells; nil without.
local function nearWater(map, x, y)
    for distance = 1, 8 do
        for dy = -1, 1 do
            for dx = -1, 1 do
                if (dx ~= 0 or dy ~= 0) and map:getTerrainHeight(x + 0.5 + dx * distance, y + 0.5 + dy * distance) <= 0 then
                    return distance
                end
            end
        end
    end
    return nil
end

-- The citizens without a profession that this turn has not asked for yet (the map picks the
-- workers in its next step).
local function unasked(map)
    return map:getUnemployedCount() - firstYearPlayer.promised
end

-- The sources of the class (1 trees, 2 rocks) within radius cells of the place that the
-- citizens can walk to.
local function sourcesNear(map, x, y, radius, class)
    local someone = (map:getWorkers() or {})[1]
    if someone == nil then
        return 0
    end
    return #(map:findResourceSources(D3DXVECTOR2(x, y), someone, class or 1, radius) or {})
end

local function treesNear(map, x, y, radius)
    return sourcesNear(map, x, y, radius, 1)
end

-- Whether a built workplace of the list has at least least sources of the class within reach.
local function sourcesLeft(map, list, class, least)
    for _, building in ipairs(list) do
        local at = building:getPos()
        if building:getState() == stateBuilt and sourcesNear(map, at.x, at.y, woodcutterReach, class) >= least then
            return true
        end
    end
    return false
end

local function forestLeft(map, woodcutters)
    return sourcesLeft(map, woodcutters, 1, fewTrees)
end

-- The place's cost for a workplace of sources of the class: nil with fewer than least of them
-- within reach, else its distance from the start point squared.
local function sourcesCost(map, class, least)
    local start = map:getStartPoint()
    return function(x, y)
        if sourcesNear(map, x + 0.5, y + 0.5, woodcutterReach, class) < least then
            return nil
        end
        return (x - start.x) ^ 2 + (y - start.y) ^ 2
    end
end

local function staffUpTo(map, building, crew)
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

-- Gives the building up to crew workers from the free citizens; when none is free, moves one
-- a turn to it from the first of the crews (kind, workers kept) that can spare one.
local function staffFrom(map, building, crew, spare)
    if building:getState() ~= stateBuilt then
        return
    end
    if building:getWorkerCount() >= math.min(crew, building:getMaxWorkerCount()) then
        return
    end
    if unasked(map) >= 2 then
        staffUpTo(map, building, crew)
        return
    end
    for _, kind in ipairs(spare) do
        for _, other in ipairs(named(map, kind[1])) do
            if other ~= building and other:getState() == stateBuilt and other:getWorkerCount() > kind[2] then
                local from = other:getProfession()
                map:changeProfession(from, map:getProfessionalCount(from) - 1, other)
                local to = building:getProfession()
                map:changeProfession(to, map:getProfessionalCount(to) + 1, building)
                return
            end
        end
    end
end

local firstYearOwnTurn = firstYearTurn

function firstYearTurn()
    local map = getGameMap()
    -- The fields' farmers come from the gatherers before the first year's turn would take them
    -- from the quarry.
    firstYearPlayer.promised = 0
    if getGame():getTemperature() >= 1 then
        for _, field in ipairs(named(map, 'Field')) do
            staffFrom(map, field, fieldCrew, { { 'Gatherer', 1 } })
        end
    end
    firstYearOwnTurn()
    local citizens = #(map:getWorkers() or {})
    local houses = named(map, 'House')
    local wells = named(map, 'Well')
    local herbalists = named(map, 'Herbalist')
    local hospitals = named(map, 'Hospital')
    local fields = named(map, 'Field')
    local woodcutters = named(map, 'Woodcutter')
    local gatherers = named(map, 'Gatherer')
    local granaries = named(map, 'Granary')
    local barns = named(map, 'Barn')
    local fishers = named(map, 'Fisher')
    local woodsheds = named(map, 'Woodshed')
    local smithies = named(map, 'Smithy')
    local quarries = named(map, 'Quarry')
    local stone = storedIn(map, 'Barn', 'stone')
    local logs = storedIn(map, 'Barn', 'logs')
    local ore = storedIn(map, 'Barn', 'iron_ore')
    local beds = (#houses - firstYearPlayer.countInState(houses, stateRuin)) * houseBeds

    -- A site waits for logs or stone that nobody brings: a woodcutter or quarry in new ground
    -- comes first, even beside the unfinished site.
    local start = map:getStartPoint()
    local sources = {
        { #woodcutters > 0 and standing(woodcutters) == built(woodcutters) and standing(woodcutters) < 4
          and logs >= 10 and logs < logsWanted and not forestLeft(map, woodcutters),
          'Woodcutter', sourcesCost(map, 1, forestTrees) },
        { standing(quarries) == built(quarries) and standing(quarries) < 3 and stone < stoneWanted / 2
          and logs >= 15 and not sourcesLeft(map, quarries, 2, fewRocks), 'Quarry', sourcesCost(map, 2, quarryRocks) },
    }
    local sourcePlaced = false
    for _, want in ipairs(sources) do
        if want[1] and not longGamePlayer.nowhere[want[2]] then
            if placeAt(map, want[2], start, 10, 0, want[3]) ~= nil then
                sourcePlaced = true
                break
            end
            longGamePlayer.nowhere[want[2]] = true
        end
    end

    if not sourcePlaced and not unfinishedSites(map) then
        local builtHouses = built(houses)
        local centre = housesCentre(map, houses)
        local wants = {
            { citizens >= 12 and beds - citizens < math.max(spareBeds, builtHouses) and logs >= 20 and stone >= 5,
              'House', start, 10 },
            { builtHouses >= 3 and standing(wells) < math.ceil(builtHouses / 6) and stone >= 8, 'Well', centre, 2 },
            { citizens >= 12 and #herbalists == 0 and logs >= 10, 'Herbalist', start, 12 },
            { citizens >= 20 and #hospitals == 0 and built(herbalists) > 0 and stone >= 10 and logs >= 20,
              'Hospital', centre, 8 },
            { (citizens >= 20 and #fields < 2) or (citizens >= 30 and #fields < 3), 'Field', start, 14, 10 },
            { citizens >= 25 and #woodcutters < 2 and logs >= 10, 'Woodcutter', start, 18 },
            { citizens > 16 and #gatherers < math.min(6, 3 + math.floor((citizens - 16) / 8)) and logs >= 10,
              'Gatherer', start, 18 },
            { #granaries >= 3 and #granaries < 6 and filled(granaries, 0.75) and logs >= 25, 'Granary', start, 15 },
            { #barns >= 1 and #barns < 4 and filled(barns, 0.75) and logs >= 25, 'Barn', start, 15 },
            { citizens >= 20 and #fishers < 2 and #fishers > 0 and logs >= 10, 'Fisher', start, 8, 0,
              function(x, y)
                  if nearWater(map, x, y) == nil then
                      return nil
                  end
                  return (x - start.x) ^ 2 + (y - start.y) ^ 2
              end },
            { citizens >= 25 and #woodsheds < 2 and logs >= 40, 'Woodshed', centre, 8 },
            { citizens >= 20 and #smithies == 0 and ore >= 4 and stone >= 15 and logs >= 12, 'Smithy', start, 12 },
        }
        for _, want in ipairs(wants) do
            if want[1] and placeAt(map, want[2], want[3], want[4], want[5], want[6]) ~= nil then
                break
            end
        end
    end

    -- The logs and the stone before more berries: with food for a season in the granaries the
    -- woodcutters and the quarry get their crews, from the gatherers and herbalists when nobody
    -- is free. In the frost the outdoor crews rest as the first year's turn has them.
    local food = firstYearPlayer.granaryFood(map)
    if getGame():getTemperature() >= 1 and food >= citizens * foodForCrews then
        local spare = { { 'Gatherer', 1 }, { 'Herbalist', 1 } }
        local first = true
        for _, woodcutter in ipairs(woodcutters) do
            local at = woodcutter:getPos()
            if woodcutter:getState() == stateBuilt and treesNear(map, at.x, at.y, woodcutterReach) >= fewTrees then
                staffFrom(map, woodcutter, (first and logs < logsWanted) and 2 or 1, spare)
                first = false
            end
        end
        if stone < stoneWanted then
            for _, quarry in ipairs(quarries) do
                local at = quarry:getPos()
                if sourcesNear(map, at.x, at.y, woodcutterReach, 2) >= fewRocks then
                    staffFrom(map, quarry, 1, spare)
                end
            end
        end
    end

    for _, building in ipairs(hospitals) do
        staffUpTo(map, building, 1)
    end
    for _, building in ipairs(smithies) do
        staffUpTo(map, building, 1)
    end
    if getGame():getTemperature() >= 1 then
        for i, building in ipairs(herbalists) do
            if i == 1 and built(hospitals) > 0 then
                staffFrom(map, building, 1, { { 'Gatherer', 1 } })
            end
            staffUpTo(map, building, citizens >= 25 and 2 or 1)
        end
    end
end
