-- Pastures keep sheep. The animals eat and drink only from the pasture's own stock, so its
-- shepherds keep that stock: water from the nearest well, and fodder from the barns or, when
-- the barns hold none and the ground is not frozen, mown on the pasture's own meadow. They
-- carry what the animals give (wool, meat) to the barns.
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
-- Full meals of fodder and water kept in stock for each animal.
local mealsInStock = 2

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

-- The worker puts what it carries of the pasture's needs into the stock, or stores anything
-- else; water that no store takes is poured away. Nil when its hands are empty.
function Pasture:unload(worker)
    local carried = worker:getResourceInStorage()
    if carried == '' then
        return nil
    end
    local count = worker:getResourceCount(carried)
    if self:needsOf(carried) and self:getFreeSpace() >= count then
        worker:addTaskSetHint('@hint_store_res@')
        worker:addTaskWalkTo(self:getDoorPosition(worker), 'forward', 1.5, 6.0)
        worker:addTaskDepositInventory(self, carried, count)
        worker:addTaskResetHint()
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
-- the products out before they fill the room kept for them. True while there is work.
function Pasture:updateWorker(worker)
    if WorkBuilding.needsCare(worker) then
        return false
    end
    local unloaded = self:unload(worker)
    if unloaded ~= nil then
        return unloaded
    end
    local needs = self:missing()
    if self:supply(worker, needs, 0.5) then
        return true
    end
    if self:productsInStock() >= productsRoom / 2 and self:carryOutProducts(worker) then
        return true
    end
    return self:supply(worker, needs, 1) or self:carryOutProducts(worker)
end
