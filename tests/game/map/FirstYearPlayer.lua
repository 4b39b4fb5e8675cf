-- A careful player's first year, through the map script's calls only. firstYearTurn() is
-- called every game half-minute: it finds the settlement's stores by their names, then places
-- what the settlement lacks, one site at a time, on free ground around the start point.
--   * a woodcutter first: the barn's logs are all the settlement has to build with;
--   * a quarry once the barn holds less stone than two more houses take;
--   * a house whenever fewer than three beds are free (houses hold five; a burnt-out one none);
--   * a woodshed once the woodcutter stands and the barn holds the logs for it and a house;
--   * a second gatherer's hut once there are ten citizens, a third at sixteen;
--   * a second barn and granary near the houses once there are twenty citizens.
-- Workers: each gatherer's hut gets three, the woodcutter and the quarry two each, of the
-- citizens without a profession, one of whom always stays free to carry. The woodshed gets a
-- chopper while the barns hold fewer than firewoodPerHouse a house (winterFirewoodPerHouse from
-- autumn on, or in the cold) and the logs of a house to spare; otherwise its chopper goes back
-- to the free citizens. Before the winter a short stock is not left to the free citizens: when
-- none is free, the quarry, then the woodcutter (down to one), then a gatherer's hut (down to
-- two) gives up a worker for the woodshed. In the frost the outdoor crews
-- rest at home while the granary holds enough to feed everybody: the houses' firewood warms
-- those who come in from the cold, not those at work outside.
-- firstYearStatus() describes the settlement for the driver's log.

firstYearPlayer = { placed = 0, log = {} }

local stateBuilt = 4
local stateRuin = 10
local houseBeds = 5
-- The crews rest below this temperature while the granary holds this much food a citizen.
local restBelow = 1
local restFoodPerCitizen = 20
local outdoorProfessions = { 'gatherer', 'woodcutter', 'miner' }
-- The logs a woodshed costs, and the firewood the barns keep for each house.
local woodshedLogs = 12
local houseLogs = 20
local firewoodPerHouse = 6
local winterFirewoodPerHouse = 20
-- Autumn is the third season; winter follows it.
local autumn = 2
-- The crews that give up a worker to the woodshed, in order, and the workers each keeps.
local spareCrews = { { 'Quarry', 0 }, { 'Woodcutter', 1 }, { 'Gatherer', 2 } }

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

local function granaryFood(map)
    return stored(map, 'Granary', 'berries') + stored(map, 'Granary', 'bread')
end

-- Free ground for the building: the first place of a square spiral around the start point, at
-- least minRing cells out, every spacing cells, where the map allows it and no other building
-- stands within clearance cells (the ways between them stay open).
local function freePlace(map, name, minRing, clearance)
    local start = map:getStartPoint()
    local spacing = 5
    for ring = math.floor(minRing / spacing), 12 do
        local r = ring * spacing
        for step = -r, r, spacing do
            local candidates = { { step, -r }, { step, r }, { -r, step }, { r, step } }
            for _, offset in ipairs(candidates) do
                local x, y = start.x + offset[1], start.y + offset[2]
                if map:canBuild(name, x, y, 0, 0, 0) then
                    local near = map:findBuildings(D3DXVECTOR2(x + 0.5, y + 0.5), clearance)
                    if near == nil or #near == 0 then
                        return x, y
                    end
                end
            end
        end
    end
    return nil
end

local function place(map, name, minRing)
    local x, y = freePlace(map, name, minRing, 4)
    if x == nil then
        return nil
    end
    local site = map:createBuilding(name, x + 0.5, y + 0.5, 0, 0, 0, nil, 0)
    if site ~= nil then
        firstYearPlayer.placed = firstYearPlayer.placed + 1
        firstYearPlayer.log[#firstYearPlayer.log + 1] = name .. ' ' .. x .. ',' .. y
    end
    return site
end

-- Gives a built workplace a crew of up to crew workers from the citizens without a
-- profession, keeping one of them free to carry.
local function staff(map, building, crew)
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

-- Frees one worker of the first crew that can spare one; true when one was freed.
local function freeWorker(map)
    for _, crew in ipairs(spareCrews) do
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
    local citizens = #(map:getWorkers() or {})
    local houses = buildingsNamed(map, 'House')
    local woodcutters = buildingsNamed(map, 'Woodcutter')
    local gatherers = buildingsNamed(map, 'Gatherer')
    local quarries = buildingsNamed(map, 'Quarry')
    local barns = buildingsNamed(map, 'Barn')
    local granaries = buildingsNamed(map, 'Granary')
    local woodsheds = buildingsNamed(map, 'Woodshed')
    local logs = stored(map, 'Barn', 'logs')

    -- One site at a time: the builders finish what is begun before more is asked of them.
    local sites = sitesOf(houses) + sitesOf(woodcutters) + sitesOf(gatherers) + sitesOf(quarries) + sitesOf(barns)
        + sitesOf(granaries) + sitesOf(woodsheds)
    if sites == 0 then
        if #woodcutters == 0 then
            place(map, 'Woodcutter', 10)
        elseif #quarries == 0 and stored(map, 'Barn', 'stone') < 12 then
            place(map, 'Quarry', 15)
        elseif (#houses - ruinsOf(houses)) * houseBeds - citizens < 3 then
            place(map, 'House', 10)
        elseif #woodsheds == 0 and countInState(woodcutters, stateBuilt) > 0 and logs >= woodshedLogs + houseLogs then
            place(map, 'Woodshed', 10)
        elseif (citizens >= 10 and #gatherers < 2) or (citizens >= 16 and #gatherers < 3) then
            place(map, 'Gatherer', 15)
        elseif citizens >= 20 and #barns < 2 then
            place(map, 'Barn', 15)
        elseif citizens >= 20 and #granaries < 2 then
            place(map, 'Granary', 15)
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
                and map:getUnemployedCount() < 2 then
                freeWorker(map)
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

    -- Food first: the gatherers' huts, then the woodcutter.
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
    return #(map:getWorkers() or {}) .. ' citizens, food ' .. granaryFood(map) .. ', logs ' .. stored(map, 'Barn', 'logs')
        .. ', firewood ' .. stored(map, 'Barn', 'firewood')
        .. ', houses (state:living/berries/bread)' .. houses .. ', sites' .. sites
end
