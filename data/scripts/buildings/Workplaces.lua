-- Work buildings: their workers bring their products to a pile beside the building.
WorkBuilding = buildingClass('WorkBuilding', BaseBuilding)

function WorkBuilding:generateResourceArea()
    self:createResourceArea(D3DXVECTOR3(self:getWidthCells() / 2 + 1, 0, 0), 1, 2, 4, 10, true, 0.2, 0.2)
end

-- A hungry or freezing worker gets no orders: its own needs are planned once it is free (it
-- goes home to eat and warm up, first storing what it carries), and it is asked again after
-- that. Without this a worker whose work does not run out would start for home only when it
-- runs out of orders, too late for the way.
function WorkBuilding.needsCare(worker)
    return worker:isHungry() or worker:isFrozen()
end

-- What comes before a workplace's own work: no orders while the worker needs care (false),
-- else what it carries goes to a store (the store trip's answer). Nil: the own work comes.
function WorkBuilding:careOrStore(worker)
    if WorkBuilding.needsCare(worker) then
        return false
    end
    local carried = worker:getResourceInStorage()
    if carried ~= '' then
        return self:storeCarried(worker, carried)
    end
    return nil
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
    if WorkBuilding.needsCare(worker) then
        return false
    end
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

-- Carries what the worker holds of the resource to the nearest store that takes it all; false
-- when it holds none or no store has room.
function WorkBuilding:storeCarried(worker, resource)
    local count = worker:getResourceCount(resource)
    if count <= 0 then
        return false
    end
    local store = getGameMap():getNearestBarnToDeposit(worker, worker:getPos(), resource, count, false, nil)
    if store == nil then
        return false
    end
    carryInto(worker, store, resource, count)
    return true
end

-- The workshop crafts the recipes of its class ("recipes", tried in that order) in batches
-- from the ingredients its workers fetch from the barns into its stock. A free worker first
-- stores what it carries, then carries the workshop's products to a barn; with the
-- ingredients of a batch in stock it crafts as many batches as one load takes, else it fetches
-- a load of a missing ingredient. True while there is work.
Workshop = buildingClass('Workshop', WorkBuilding)
-- The smith also sews the furs from the barns into fur coats and clothes, the citizens' dress.
Workshop.recipes = { 'fur_coat', 'clothes', 'iron', 'tools' }
Workshop.craftAnimation = 'craft'
Workshop.craftSound = 'sounds/hammer-2.ogg'

function Workshop:init()
    for _, name in ipairs(self.recipes) do
        self:addCraftRecipes(name)
    end
end

-- What the storage holds of the resource that nobody has claimed yet.
local function unclaimed(storage, resource)
    return storage:getResourceCount(resource) + storage:getPickReservation(resource)
end

local function unitWeight(resource)
    return math.max(getResourceCfg(resource).weight, 1)
end

-- The batches of one load: the most whose ingredients, and whose product, one worker carries.
local function batchesPerLoad(worker, recipe, ingredients)
    local heaviest = math.max(recipe.count, 1) * unitWeight(recipe.resourceOut)
    for name, amount in pairs(ingredients) do
        heaviest = math.max(heaviest, amount * unitWeight(name))
    end
    return math.max(1, math.floor(worker:getCarryingCapacity() / heaviest))
end

-- The batches, up to limit, whose ingredients the stock holds unclaimed.
function Workshop:batchesInStock(ingredients, limit)
    local batches = limit
    for name, amount in pairs(ingredients) do
        if amount > 0 then
            batches = math.min(batches, math.floor(unclaimed(self, name) / amount))
        end
    end
    return math.max(batches, 0)
end

-- The worker takes a load of the first product the stock holds to the nearest barn with room.
function Workshop:carryOutProducts(worker)
    for _, name in ipairs(self:getCraftRecipes()) do
        local product = getCraftConfig(name).resourceOut
        local load = math.min(unclaimed(self, product), carryableUnits(worker, product))
        if load > 0 and carryLoadToBarn(worker, self, product, load) then
            return true
        end
    end
    return false
end

-- The worker crafts the batches at a free work place (the door when none is free): the
-- ingredients leave the stock and the product comes in when the work is done.
function Workshop:craft(worker, recipe, ingredients, batches)
    local pivot = self:getFreeWorkerPivot('Work_', worker)
    local target = pivot:isValid() and pivot:getPos3D() or self:getDoorPosition(worker)
    worker:addTaskSetHint('@hint_craft@')
    worker:addTaskWalkTo(target, 'forward', 0.5, 3.0)
    worker:addTaskWork(recipe.time * batches, self.craftAnimation, self.craftSound)
    for name, amount in pairs(ingredients) do
        worker:addTaskRemoveResourceFromBuilding(self, name, amount * batches)
    end
    worker:addTaskAddResourceToBuilding(self, recipe.resourceOut, recipe.count * batches)
    worker:addTaskResetHint()
end

-- The worker fetches one load of an ingredient that the stock misses for a load of batches,
-- when the barns hold every ingredient of at least one batch; false otherwise.
function Workshop:fetchIngredients(worker, recipe, ingredients, batches)
    local map = getGameMap()
    local at = self:getPos()
    local trip = nil
    for name, amount in pairs(ingredients) do
        local coming = unclaimed(self, name) + self:getPutReservation(name)
        local barn = map:getNearestBarnWithRes(worker, at, name, false, false, buildResourcesRadius())
        local inBarn = barn ~= nil and unclaimed(barn, name) or 0
        if coming + inBarn < amount then
            return false
        end
        local missing = amount * batches - coming
        local load = math.min(missing, inBarn, carryableUnits(worker, name))
        if trip == nil and load > 0 then
            trip = { barn = barn, name = name, load = load }
        end
    end
    if trip == nil then
        return false
    end
    carryTrip(worker, '@hint_fetch_res@', trip.barn, self, trip.name, trip.load)
    return true
end

function Workshop:updateWorker(worker)
    local first = self:careOrStore(worker)
    if first ~= nil then
        return first
    end
    if self:carryOutProducts(worker) then
        return true
    end
    for _, name in ipairs(self:getCraftRecipes()) do
        local recipe = getCraftConfig(name)
        local ingredients = recipeResources(recipe)
        local load = batchesPerLoad(worker, recipe, ingredients)
        local batches = self:batchesInStock(ingredients, load)
        if batches > 0 then
            self:craft(worker, recipe, ingredients, batches)
            return true
        end
        if self:fetchIngredients(worker, recipe, ingredients, load) then
            return true
        end
    end
    return false
end

-- The woodshed splits logs into firewood with the axe.
Woodshed = buildingClass('Woodshed', Workshop)
Woodshed.recipes = { 'firewood' }
Woodshed.craftAnimation = 'chop'

-- The house's building type: the script name House is its class, not the type's constant.
local houseType = 9
local builtState = 4
-- Far enough to take in every house of a map.
local everywhere = 100000

-- What the village's stores miss of a season's burning for each built house, in firewood;
-- nothing once the player's limit for it is reached. The logs beyond it stay building
-- materials: a woodshed that split them all would leave none for the next house.
function Woodshed:firewoodMissing()
    local game = getGame()
    local burning = getResourceCfg('firewood'):getFireTime()
    if burning <= 0 or game:isResourceLimitReached('firewood') then
        return 0
    end
    local houses = 0
    for _, house in ipairs(getGameMap():findBuildingsWithType(self:getPos(), everywhere, houseType)) do
        if house:getState() == builtState then
            houses = houses + 1
        end
    end
    local wanted = math.ceil(game:getSecsInSeason() * 1000 / burning) * math.max(houses, 1)
    return wanted - game:getGameInfo():getResourceStored('firewood')
end

-- With the firewood in store a free worker only stores what it carries and takes the
-- woodshed's firewood out; it splits no more logs.
function Woodshed:updateWorker(worker)
    if self:firewoodMissing() > 0 then
        return Workshop.updateWorker(self, worker)
    end
    local first = self:careOrStore(worker)
    if first ~= nil then
        return first
    end
    return self:carryOutProducts(worker)
end

-- The gatherer's hut keeps a berry patch in its reach. A free gatherer first brings what it
-- carries to the nearest store that takes it; otherwise it picks the nearest bushes nobody
-- works yet (as many as it can carry) and plants a new bush where each one stood; with empty
-- hands and no bush to pick it plants one near the hut while its garden, the bushes in its reach
-- and the seedlings its workers set out, is smaller than "gardenSize", and else waits for them
-- to grow. True while there is work.
-- The class's "plant" is the source it plants, of the source class "sourceClass", whose
-- "product" it picks under the hint "pickHint"; it plants under the hint "plantHint".
Gatherer = buildingClass('Gatherer', WorkBuilding)
Gatherer.plant = 'berry_bush'
Gatherer.sourceClass = 8
Gatherer.product = 'berries'
Gatherer.pickHint = '@hint_gather@'
Gatherer.plantHint = '@hint_plant@'
-- Bushes and seedlings the hut keeps in its reach: enough for its three gatherers' picking.
Gatherer.gardenSize = 72

local pickWork = 2000
local plantWork = 3000
-- How far from the hut's centre a new bush goes when there is none to pick.
local plantNear, plantFar = 4, 10
-- How long after its order a planting stays counted as a seedling of the hut beyond the growing
-- time of the game's tuning values: the walk to the spot and the work come first.
local seedlingMargin = 60000

-- The game times of the plantings ordered by each hut, by its UID: a seedling grows apart from
-- the map's sources, which the queries find only once it has grown.
local plantings = {}

-- The plantings go with the save: the seedlings do, and a hut that forgot its own would plant
-- its garden a second time while they grow. "uid:time" pairs, comma-separated.
require 'scripts/savemanager'
theSaveManager:register('garden_plantings', function()
    local entries = {}
    for uid, times in pairs(plantings) do
        for _, ordered in ipairs(times) do
            entries[#entries + 1] = string.format('%.0f:%.0f', uid, ordered)
        end
    end
    if #entries == 0 then return nil end
    return table.concat(entries, ',')
end, function(text)
    for uid, ordered in string.gmatch(text, '(%d+):(%d+)') do
        uid = tonumber(uid)
        plantings[uid] = plantings[uid] or {}
        table.insert(plantings[uid], tonumber(ordered))
    end
end)

local function seedlingTime()
    return config ~= nil and config.plantGrowTime or 0
end

-- The plantings of the hut whose seedlings still grow; forgets those grown.
local function growingPlantings(uid)
    local now = getGameTime():getTotalGameTime()
    local growing = seedlingTime() + seedlingMargin
    local kept = {}
    for _, ordered in ipairs(plantings[uid] or {}) do
        if now - ordered < growing then
            kept[#kept + 1] = ordered
        end
    end
    plantings[uid] = kept
    return kept
end

-- The hut's seedlings still growing.
function Gatherer:seedlingCount()
    local count = #growingPlantings(self:getUID())
    if count == 0 then
        plantings[self:getUID()] = nil
    end
    return count
end

-- The bushes in the hut's reach that nobody works yet and the hut's seedlings.
function Gatherer:gardenCount(worker)
    local standing = getGameMap():findResourceSources(self:getPos(), worker, self.sourceClass, self:sourcesRadius())
    return #standing + self:seedlingCount()
end

-- The worker walks to the spot, picks the bush standing there (when one is given), works and
-- plants a new one of the hut's plant where it stands.
function Gatherer:tendSpot(worker, position, work, bush)
    worker:addTaskWalkTo(groundPoint(position), 'forward', 0.8, 3.0)
    if bush ~= nil then
        worker:addTaskPickResource(bush)
    end
    worker:addTaskWork(work, 'harvest', '')
    worker:addTaskCreateResource(self.plant, position)
    table.insert(growingPlantings(self:getUID()), getGameTime():getTotalGameTime())
end

-- Carries the worker's product to the nearest store that takes it.
function Gatherer:deliver(worker)
    return self:storeCarried(worker, self.product)
end

-- Queues the picks of one trip; false when there is no bush to pick.
function Gatherer:pickBushes(worker)
    local map = getGameMap()
    local free = worker:getCarryingCapacity() - worker:getResourcesWeight()
    local weight = math.max(getResourceCfg(self.product).weight, 1)
    local picks = 0
    while true do
        local source = map:findNearestResource(worker, self.sourceClass, self:sourcesRadius(), false)
        if source == nil or source:getResourceCount() * weight > free then
            break
        end
        if picks == 0 then
            worker:addTaskSetHint(self.pickHint)
        end
        free = free - source:getResourceCount() * weight
        self:tendSpot(worker, source:getPos(), pickWork, source)
        picks = picks + 1
    end
    if picks > 0 then
        worker:addTaskResetHint()
    end
    return picks > 0
end

-- Whether the stores want more of the hut's product; a gatherer's hut picks as long as they
-- have room.
function Gatherer:stockWanted()
    return true
end

function Gatherer:updateWorker(worker)
    if WorkBuilding.needsCare(worker) then
        return false
    end
    if self:deliver(worker) then
        return true
    end
    -- Enough in store: the worker waits with its garden as it stands.
    if not self:stockWanted() then
        return false
    end
    if self:pickBushes(worker) then
        return true
    end
    -- A product in hand that no store has room for, or a full garden: the gatherer waits.
    if worker:getResourceCount(self.product) > 0 or self:gardenCount(worker) >= self.gardenSize then
        return false
    end
    local centre = self:getPos()
    local angle = worker:rand(0, 359) * math.pi / 180
    local distance = worker:rand(plantNear, plantFar)
    local position = D3DXVECTOR2(centre.x + math.cos(angle) * distance, centre.y + math.sin(angle) * distance)
    if not worker:canWalk(groundPoint(position), 0) then
        return false
    end
    worker:addTaskSetHint(self.plantHint)
    self:tendSpot(worker, position, plantWork, nil)
    worker:addTaskResetHint()
    return true
end

-- The herbalist's hut keeps a herb garden as the gatherer's hut keeps its berry patch: its
-- herbs heal the sick from the barns and in a hospital.
Herbalist = buildingClass('Herbalist', Gatherer)
Herbalist.plant = 'herb_patch'
Herbalist.sourceClass = 32
Herbalist.product = 'herbs'
Herbalist.pickHint = '@hint_gather_herbs@'
Herbalist.plantHint = '@hint_plant_herbs@'
-- Herb patches and seedlings the hut keeps in its reach, for its two herbalists.
Herbalist.gardenSize = 48
-- The herbs the village's stores keep for each citizen. The sick take one or two a cure, so
-- herbs picked without end would fill the barns that the logs and stone need.
Herbalist.herbsPerCitizen = 3

-- The herbalists pick while the stores hold fewer herbs than herbsPerCitizen for each citizen
-- and a hospital's stock for each hospital, and the player's limit for them is not reached.
function Herbalist:stockWanted()
    local game = getGame()
    if game:isResourceLimitReached(self.product) then
        return false
    end
    local map = getGameMap()
    local hospitals = 0
    for _, building in ipairs(map:getBuildings() or {}) do
        if building:getName() == 'Hospital' then
            hospitals = hospitals + 1
        end
    end
    local wanted = #(map:getWorkers() or {}) * self.herbsPerCitizen + hospitals * (Hospital.herbsInStock or 0)
    return game:getGameInfo():getResourceStored(self.product) < wanted
end
