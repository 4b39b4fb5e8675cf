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
-- With food for a season in store and the barns short of logs, a gatherer moves to an
-- unstaffed woodcutter. The first year's turn staffs every field, fisher's, gatherer's, woodcutter's and quarry's;
-- here the herbalists (two) and the healers (one) are staffed from the citizens without a
-- profession, keeping one free to carry.

longGamePlayer = { placed = 0, log = {} }

local stateBuilt = 4
local stateRuin = 10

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

local function staffUpTo(map, building, crew)
    if building:getState() ~= stateBuilt then
        return
    end
    local missing = math.min(crew, building:getMaxWorkerCount()) - building:getWorkerCount()
    local idle = map:getUnemployedCount() - 1
    if missing > 0 and idle > 0 then
        local profession = building:getProfession()
        map:changeProfession(profession, map:getProfessionalCount(profession) + math.min(missing, idle), building)
    end
end

local firstYearOwnTurn = firstYearTurn

function firstYearTurn()
    firstYearOwnTurn()
    local map = getGameMap()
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
    local stone = storedIn(map, 'Barn', 'stone')
    local logs = storedIn(map, 'Barn', 'logs')

    if not unfinishedSites(map) then
        local builtHouses = built(houses)
        local centre = housesCentre(map, houses)
        local start = map:getStartPoint()
        local wants = {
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
        }
        for _, want in ipairs(wants) do
            if want[1] and placeAt(map, want[2], want[3], want[4], want[5], want[6]) ~= nil then
                break
            end
        end
    end

    -- The logs before the berries: with food for a season in the granaries a gatherer goes to
    -- an unstaffed woodcutter once the barns run short of logs.
    local food = firstYearPlayer.granaryFood(map)
    if getGame():getTemperature() >= 1 and logs < 80 and food >= citizens * 60 then
        for _, woodcutter in ipairs(woodcutters) do
            if woodcutter:getState() == stateBuilt and woodcutter:getWorkerCount() == 0 then
                for _, hut in ipairs(gatherers) do
                    if hut:getState() == stateBuilt and hut:getWorkerCount() > 1 then
                        map:changeProfession('gatherer', map:getProfessionalCount('gatherer') - 1, hut)
                        map:changeProfession('woodcutter', map:getProfessionalCount('woodcutter') + 1, woodcutter)
                        break
                    end
                end
            end
        end
    end

    for _, building in ipairs(hospitals) do
        staffUpTo(map, building, 1)
    end
    if getGame():getTemperature() >= 1 then
        for _, building in ipairs(herbalists) do
            staffUpTo(map, building, 2)
        end
    end
end
