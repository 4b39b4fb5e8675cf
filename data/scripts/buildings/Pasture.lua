-- Pastures keep sheep. The animals eat and drink only from the pasture's own stock, so its
-- shepherds keep that stock: water from the nearest well, and fodder from the barns or, when
-- the barns hold none and the ground is not frozen, mown on the pasture's own meadow. They
-- carry what the animals give (wool, meat) to the barns, and with the stock full they make hay
-- for the barns while the village holds less than a season's fodder for the herd.
Pasture = buildingClass('Pasture', BaseBuilding)

function Pasture:init()
    self:setAnimalCfg('sheep')
end

-- One mowing: its milliseconds and the fodder it gives.
Pasture.mowWork = 8000
Pasture.mowYield = 4
-- The meadow gives nothing at or below this temperature.
Pasture.mowTemperatureMin = 0
-- Room kept free in the stock for what the animals give.
local productsRoom = 10
-- Full meals of fodder and water kept in stock for each animal; below these shares of it the
-- stock runs low (brought before anything else) or is topped up.
local mealsInStock = 2
local lowBelow, topUpBelow = 0.5, 0.75

local function fodderOf(pasture)
    local cfg = pasture:getAnimalCfg()
    return cfg ~= nil and cfg:getFoodResource() or ''
end

-- What the stock holds or is promised of the resource.
local function stocked(building, resource)
    return building:getResourceCount(resource) + building:getPutReservation(resource)
        + building:getPickReservation(resource)
end

-- Units that fill an animal up from empty.
local function meal(full, perUnit)
    if perUnit <= 0 then
        return 0
    end
    return math.ceil(full / perUnit)
end

-- The stock the pasture keeps of its fodder and of water: full meals for each animal it has
-- (at least one, so that a new pasture is ready for its first), within its store.
function Pasture:stockTargets()
    local cfg = self:getAnimalCfg()
    if cfg == nil then
        return {}
    end
    local animals = math.max(self:getAnimalCount(), 1)
    local targets = {}
    local fodder = cfg:getFoodResource()
    if fodder ~= '' then
        targets[fodder] = meal(cfg:getSatietyMax(), cfg:getSatietyPerFood()) * animals * mealsInStock
    end
    targets.water = meal(cfg:getWaterSatietyMax(), cfg:getWaterSatietyPerWater()) * animals * mealsInStock
    local room = math.max(self:getCapacity() - productsRoom, 0)
    local total = 0
    for _, amount in pairs(targets) do
        total = total + amount
    end
    if total > room then
        for name, amount in pairs(targets) do
            targets[name] = math.floor(amount * room / total)
        end
    end
    return targets
end

-- What the stock misses of its targets, the most missed first (the lowest share of its
-- target; by name on a tie): a list of { name, missing }.
function Pasture:missing()
    local list = {}
    for name, target in pairs(self:stockTargets()) do
        local have = stocked(self, name)
        if target > 0 and have < target then
            list[#list + 1] = { name = name, missing = target - have, share = have / target }
        end
    end
    table.sort(list, function(a, b)
        if a.share ~= b.share then
            return a.share < b.share
        end
        return a.name < b.name
    end)
    return list
end

function Pasture:needsOf(resource)
    return resource == 'water' or resource == fodderOf(self)
end

-- The worker puts what it carries into the stock while the stock misses it, or stores it;
-- water that no store takes is poured away. Nil when its hands are empty.
function Pasture:unload(worker)
    local carried = worker:getResourceInStorage()
    if carried == '' then
        return nil
    end
    local count = worker:getResourceCount(carried)
    local target = self:stockTargets()[carried]
    if target ~= nil and stocked(self, carried) < target and self:getFreeSpace() >= count then
        carryInto(worker, self, carried, count)
        return true
    end
    if WorkBuilding.storeCarried(self, worker, carried) then
        return true
    end
    if carried == 'water' then
        worker:retrieveResource('water', count)
    end
    return false
end

-- A load of the resource from the nearest store that holds it (a well for water); false when
-- none has any to give.
function Pasture:fetch(worker, resource, missing)
    local source = getGameMap():getNearestBarnWithRes(worker, self:getPos(), resource, false, false,
                                                    buildResourcesRadius())
    if source == nil then
        return false
    end
    local available = source:getResourceCount(resource) + source:getPickReservation(resource)
    local load = math.min(missing, available, carryableUnits(worker, resource))
    if load <= 0 then
        return false
    end
    carryTrip(worker, resource == 'water' and '@hint_fetch_water@' or '@hint_fetch_res@', source, self, resource, load)
    return true
end

-- A walkable spot on the pasture's ground, drawn by the worker; the gate when none is found.
function Pasture:meadowSpot(worker)
    local area = self:getArea()
    if area ~= nil then
        local low, high = self:getCleaningArea():getPtMin(), self:getCleaningArea():getPtMax()
        for _ = 1, 4 do
            local x = low.x + 1 + worker:rand(0, 99) / 99 * math.max(high.x - low.x - 2, 0)
            local y = low.y + 1 + worker:rand(0, 99) / 99 * math.max(high.y - low.y - 2, 0)
            local spot = D3DXVECTOR3(x, 0, y)
            if area:containPoint(x, y) and worker:canWalk(spot, 0) then
                return spot
            end
        end
    end
    return self:getDoorPosition(worker)
end

-- The worker mows fodder on the meadow straight into the stock and comes back to the gate;
-- false in frost.
function Pasture:mow(worker, fodder)
    if getGame():getTemperature() <= self.mowTemperatureMin then
        return false
    end
    worker:addTaskSetHint('@hint_mow@')
    worker:addTaskWalkTo(self:meadowSpot(worker), 'forward', 0.8, 3.0)
    worker:addTaskWork(self.mowWork, 'harvest', '')
    worker:addTaskAddResourceToBuilding(self, fodder, self.mowYield)
    -- Back out at the gate: the barns and the well are found from where the shepherd stands.
    worker:addTaskWalkTo(self:getDoorPosition(worker), 'forward', 1.5, 6.0)
    worker:addTaskResetHint()
    return true
end

-- What the village's stores miss of a season's fodder for the herd; nothing once the player's
-- limit for it is reached.
function Pasture:winterFodderMissing(fodder)
    local cfg = self:getAnimalCfg()
    local perFood = cfg ~= nil and cfg:getSatietyPerFood() or 0
    local game = getGame()
    if perFood <= 0 or game:isResourceLimitReached(fodder) then
        return 0
    end
    local wanted = math.ceil(game:getSecsInSeason() * 1000 / perFood) * math.max(self:getAnimalCount(), 1)
    return wanted - game:getGameInfo():getResourceStored(fodder)
end

-- The worker mows hay for the barns, as much as its hands hold, and comes back to the gate;
-- false in frost, with the village's winter fodder in store or no barn with room for it.
function Pasture:makeHay(worker, fodder)
    if getGame():getTemperature() <= self.mowTemperatureMin or self:winterFodderMissing(fodder) <= 0 then
        return false
    end
    local mowings = math.floor(carryableUnits(worker, fodder) / self.mowYield)
    if mowings <= 0 or getGameMap():getNearestBarnToDeposit(worker, self:getPos(), fodder, mowings * self.mowYield,
                                                            false, nil) == nil then
        return false
    end
    worker:addTaskSetHint('@hint_mow@')
    for _ = 1, mowings do
        worker:addTaskWalkTo(self:meadowSpot(worker), 'forward', 0.8, 3.0)
        worker:addTaskWork(self.mowWork, 'harvest', '')
        worker:addTaskCallEvent(self, 'mown', 0, worker:getUID())
    end
    worker:addTaskWalkTo(self:getDoorPosition(worker), 'forward', 1.5, 6.0)
    worker:addTaskResetHint()
    return true
end

-- The end of a mowing for the barns (p2 the shepherd): the hay goes into its hands.
function Pasture:onEvent(name, _, workerUid)
    local worker = name == 'mown' and getGameMap():getLiveObjectByUID(workerUid) or nil
    local fodder = fodderOf(self)
    if worker == nil or fodder == '' then
        return
    end
    local amount = math.min(self.mowYield, carryableUnits(worker, fodder))
    if amount > 0 then
        worker:depositResource(fodder, amount)
    end
end

-- What the stock holds of what the animals gave: anything but fodder and water.
function Pasture:productsInStock()
    local total = 0
    for name, count in pairs(self:getResources()) do
        if not self:needsOf(name) then
            total = total + count
        end
    end
    return total
end

-- A load of what the animals gave to a barn.
function Pasture:carryOutProducts(worker)
    for name, count in pairs(self:getResources()) do
        local load = math.min(count + self:getPickReservation(name), carryableUnits(worker, name))
        if not self:needsOf(name) and load > 0 and carryLoadToBarn(worker, self, name, load) then
            return true
        end
    end
    return false
end

-- The worker brings one of the needs whose share of its target is below the limit; false when
-- it can bring none.
function Pasture:supply(worker, needs, shareBelow)
    local fodder = fodderOf(self)
    for _, need in ipairs(needs) do
        if need.share < shareBelow then
            if self:fetch(worker, need.name, need.missing) then
                return true
            end
            if need.name == fodder and self:mow(worker, fodder) then
                return true
            end
        end
    end
    return false
end

-- A free shepherd first unloads its hands; then it brings what the stock misses most (fodder
-- from a barn, else mown; water from a well), the stock that runs low before the products, and
-- the products out before they fill the room kept for them; last it makes hay for the winter.
-- True while there is work.
function Pasture:updateWorker(worker)
    if WorkBuilding.needsCare(worker) then
        return false
    end
    local unloaded = self:unload(worker)
    if unloaded ~= nil then
        return unloaded
    end
    local needs = self:missing()
    if self:supply(worker, needs, lowBelow) then
        return true
    end
    if self:productsInStock() >= productsRoom / 2 and self:carryOutProducts(worker) then
        return true
    end
    if self:supply(worker, needs, topUpBelow) or self:carryOutProducts(worker) then
        return true
    end
    local fodder = fodderOf(self)
    return fodder ~= '' and self:makeHay(worker, fodder)
end
