-- The level director: what a new level holds beyond its land. The level creation runs
--   LevelDirector():perform(stringToTable(TRANSFER_DATA))
-- after the land and the start point exist and before the resources are scattered (they are
-- then cleared from under whatever the director built).
--
-- The transfer data may name the settlement: { settlement = false } for none, or
-- { settlement = { buildings = {...}, citizens = n, builders = n } } in place of the default
-- below. A building entry's "stock" is what it holds at the start; the citizens live in the
-- entries marked "home" (in turn), and "workers" of them, after the builders, work in the
-- building of an entry that names that many. Where the transfer data names no settlement and
-- the new game starts without its initial buildings (the new-game window's "empty_check"),
-- only the default's entries with a "storesOnly" place stand, there, with their stock, and the
-- same citizens come, homeless. The store whose place says "materials" holds besides what the
-- default's other buildings cost, so that the player can put them up again.

-- The default settlement around the start point: built buildings (cell offsets from the start
-- point, angle in radians) and the citizens who live in them.
levelStartSettlement = {
    buildings = {
        -- Materials for the first houses: nobody gathers any before a woodcutter or a
        -- quarry stands, and those need materials too. Tools for every settler's first one
        -- and as many again: the settlement warns when its stores hold fewer tools than it
        -- has settlers. Firewood for the first cold nights, above what the settlement warns
        -- at for three houses (600 a house, 60 a log of firewood).
        -- Without the initial buildings the two stores stand inside the smaller levelled start
        -- area (8 cells around the start point), on either side of the citizens, their piles
        -- toward them, and the barn holds the materials of the buildings left out as well: on
        -- a land without rocks near the start its stone is all the houses get.
        { name = 'Barn', dx = 0, dy = -6, angle = 0, stock = { logs = 80, stone = 30, tools = 24, firewood = 40 },
          storesOnly = { dx = 0, dy = -5, angle = 0, materials = true } },
        -- Food for the first weeks: the settlement warns when its stores hold less than
        -- twenty meals a settler.
        { name = 'Granary', dx = -8, dy = -6, angle = 0, stock = { bread = 320, berries = 120 },
          storesOnly = { dx = 0, dy = 5, angle = math.pi } },
        -- The gatherers keep a berry patch around their hut and bring the berries to the granary.
        { name = 'Gatherer', dx = 8, dy = -6, angle = 0, workers = 2 },
        { name = 'House', dx = -6, dy = 3, angle = 0, home = true },
        { name = 'House', dx = 6, dy = 3, angle = 0, home = true },
        -- Without the initial buildings the well stands too: without water no fire is put out.
        { name = 'Well', dx = 0, dy = 6, angle = 0, storesOnly = { dx = 4, dy = 0, angle = 0 } },
    },
    citizens = 8,
    -- Sites need builders: the first citizens start with the role.
    builders = 2,
    citizenKind = 'Peasant',
    citizenAge = 25,
}

-- What the last director made, for the level's ready callback and the tests.
levelDirectorLastSettlement = nil

LevelDirector = {}
LevelDirector.__index = LevelDirector
setmetatable(LevelDirector, { __call = function(class) return setmetatable({}, class) end })

-- The start point as a vector, or nil where the map cannot tell it.
function LevelDirector:startPoint(map)
    if map.getStartPoint == nil then
        return nil
    end
    return map:getStartPoint()
end

-- The new game's choice of the initial buildings (the new-game window's "empty_check").
function LevelDirector:withInitialBuildings()
    return getGame():getGameInfo():getStartGameInfo().hasInitialBuildings
end

-- What the configuration's building kind costs, { logs = 20, ... }; empty for a kind it lacks.
local function buildingPrice(name)
    local holder = (rawget(_G, 'buildingConfigTables') or {})[name] or rawget(_G, name)
    local config = type(holder) == 'table' and holder.config or nil
    if type(config) == 'table' and type(config.price) == 'table' then
        return config.price
    end
    return {}
end

-- The settlement's entries that have a "storesOnly" place, there with their stock (the
-- "materials" one with the cost of the entries left out), and its citizens and builders
-- without homes or workplaces.
function LevelDirector:storesOnly(settlement)
    local stores, leftOut, materials = {}, {}, nil
    for _, b in ipairs(settlement.buildings or {}) do
        local at = b.storesOnly
        if at ~= nil then
            local stock = {}
            for resource, amount in pairs(b.stock or {}) do
                stock[resource] = amount
            end
            table.insert(stores, { name = b.name, dx = at.dx, dy = at.dy, angle = at.angle, stock = stock })
            if at.materials then
                materials = stock
            end
        else
            table.insert(leftOut, b.name)
        end
    end
    for _, name in ipairs(materials and leftOut or {}) do
        for resource, amount in pairs(buildingPrice(name)) do
            materials[resource] = (materials[resource] or 0) + amount
        end
    end
    return { buildings = stores, citizens = settlement.citizens, builders = settlement.builders,
             citizenKind = settlement.citizenKind, citizenAge = settlement.citizenAge }
end

function LevelDirector:placeBuildings(map, start, settlement)
    local count = 0
    self.homes, self.workplaces = {}, {}
    for _, b in ipairs(settlement.buildings or {}) do
        local building = map:addConstructedBuilding(b.name, start.x + (b.dx or 0), start.y + (b.dy or 0), b.angle or 0, 0, 0)
        if building then
            count = count + 1
            for resource, amount in pairs(b.stock or {}) do
                building:setResourceCount(resource, amount)
            end
            if b.home then
                table.insert(self.homes, building)
            end
            for _ = 1, b.workers or 0 do
                table.insert(self.workplaces, building)
            end
        end
    end
    return count
end

function LevelDirector:placeCitizens(map, start, settlement)
    local count = 0
    if map.spawnHuman == nil then
        return 0
    end
    for i = 1, settlement.citizens or 0 do
        local x = start.x + (i % 4) - 1.5
        local y = start.y + math.floor((i - 1) / 4) - 1
        local male = i % 2 == 1
        local citizen = map:spawnHuman(settlement.citizenKind or 'Peasant', D3DXVECTOR3(x, 0, y), male,
                                       settlement.citizenAge or 25)
        if citizen then
            count = count + 1
            local builders = settlement.builders or 0
            local workplace = self.workplaces[count - builders]
            if count <= builders then
                citizen:setWorkRole('builder')
            elseif workplace ~= nil then
                citizen:setWorkRole(workplace:getProfession())
                citizen:setWorkHouse(workplace)
            end
            if #self.homes > 0 then
                citizen:setHouse(self.homes[(count - 1) % #self.homes + 1])
            end
        end
    end
    return count
end

function LevelDirector:perform(data)
    data = data or {}
    levelDirectorLastSettlement = { buildings = 0, citizens = 0 }
    local settlement = data.settlement
    if settlement == false then
        return
    end
    if type(settlement) ~= 'table' then
        settlement = levelStartSettlement
        if not self:withInitialBuildings() then
            settlement = self:storesOnly(settlement)
        end
    end
    local map = getGameMap()
    local start = self:startPoint(map)
    if start == nil then
        return
    end
    levelDirectorLastSettlement.buildings = self:placeBuildings(map, start, settlement)
    levelDirectorLastSettlement.citizens = self:placeCitizens(map, start, settlement)
end
