-- The settlement's citizen: the native behaviours plan its day, a homeless one's meals aside;
-- the map's jobs and the first-person player hand it work through the methods below.
Citizen = citizenClass('Citizen')

-- Tool models by category, as "models/objects/<name>.prefab"; a category without an entry
-- shows no tool in the hand.
citizenToolModels = {}

-- Work units of one construction or repair step (milliseconds of work).
local workStep = 3000

local function groundPoint(position)
    return D3DXVECTOR3(position.x, 0, position.y)
end

-- The walk to a building's door (its door point, else its position).
local function walkToBuilding(self, building)
    self:addTaskWalkTo(groundPoint(building:getPos()), 'forward', 1.5, 6.0)
end

-- A new citizen takes its kind's skeleton for its sex; a loaded one comes with its saved
-- skeleton, which the loader applies. A kind that names none for the sex gets none.
function Citizen:init(skeleton)
    if skeleton ~= nil and skeleton ~= '' then
        return
    end
    local config = self:getCfg()
    local name = self:isMale() and config:getMaleSkeletal() or config:getFemaleSkeletal()
    if name ~= '' then
        self:initSkeleton(name)
    end
end

function Citizen:onNewAge()
end

function Citizen:updateDress()
end

function Citizen:getCertainTool(category)
    return citizenToolModels[category] or ''
end

-- The map's mining job: walk to the source and mine it for the work building.
function Citizen:mineSource(source)
    if source == nil or source:isMined() then
        return false
    end
    self:addTaskSetHint('@hint_mine@')
    self:addTaskWalkTo(source:getPos3D(), 'forward', 1.2, 3.0)
    self:addTaskMineResource(source, self:getWorkHouse())
    self:addTaskResetHint()
    return true
end

-- The map's transport job: carry a pile to the nearest barn that takes it.
function Citizen:transferResourceOut(pile)
    local resource = pile:getFirstResource()
    if resource == '' then
        return false
    end
    local count = pile:getResourceCount(resource)
    local capacity = self:getCarryingCapacity() - self:getResourcesWeight()
    local weight = getResourceCfg(resource).weight
    if weight > 0 then
        count = math.min(count, math.floor(capacity / weight))
    end
    if count <= 0 then
        return false
    end
    local map = getGameMap()
    local barn = map:getNearestBarnToDeposit(self, pile:getPos(), resource, count, false, nil)
    if barn == nil then
        return false
    end
    self:addTaskSetHint('@hint_transport@')
    self:addTaskWalkTo(groundPoint(pile:getPos()), 'forward', 1.2, 3.0)
    self:addTaskRetrieveFromStorage(pile:getUID(), resource, count)
    walkToBuilding(self, barn)
    self:addTaskDepositInventory(barn, resource, count)
    self:addTaskResetHint()
    return true
end

function Citizen:repair(building)
    walkToBuilding(self, building)
    self:addTaskWork(workStep, 'build', 'sounds/hammer-2.ogg')
    self:addTaskRepair(building, workStep)
    return true
end

-- Fire fighting: a bucket of water from the nearest well with water is carried to a free
-- "Build_" place of the burning building (its door when none is free) and thrown on the fire;
-- then the fire fighter goes back to the well, which leaves the place to the next one, and the
-- map's fire job sends it again while the fire burns.
local burningFlag = 1
local bucketWater = 1

-- The well a fire fighter would fetch the water from; nil when its hands hold goods or no well
-- near the building has water to give. Water left in the hands from a trip that failed does
-- not count: it is spilled before the next trip.
local function wellForFire(self, building)
    if building == nil or not building:getWorkStatus(burningFlag) then
        return nil
    end
    if not self:isStorageEmpty() and self:getResourceInStorage() ~= 'water' then
        return nil
    end
    -- How far a fire fighter looks for a well when the game configuration does not say: 100.
    local radius = configRadius('findResourcesRadius', 100)
    return (getGameMap():getNearestBarnWithRes(self, building:getPos(), 'water', false, false, radius))
end

function Citizen:fireFight(building)
    local well = wellForFire(self, building)
    if well == nil then
        return false
    end
    local pivot = building:getFreeWorkerPivot('Build_', self)
    local target = pivot:isValid() and pivot:getPos3D() or building:getDoorPosition(self)
    local wellDoor = well:getDoorPosition(self)
    self:clearStorage()
    self:addTaskSetHint('@hint_extinguish@')
    self:addTaskWalkTo(wellDoor, 'forward', 1.5, 6.0)
    self:addTaskRetrieveFromStorage(well:getUID(), 'water', bucketWater)
    self:addTaskWalkTo(target, 'forward', 0.5, 3.0)
    self:addTaskPlayAnimationOnce('throw', 'sounds/water_splash.ogg')
    local throw = TaskScript:new(self, 'ExtinguishTask')
    throw.building = building:getUID()
    throw.water = bucketWater
    self:addScriptTask(throw)
    self:addTaskWalkTo(wellDoor, 'forward', 1.5, 6.0)
    self:addTaskResetHint()
    return true
end

-- A hungry citizen without a house eats from the nearest store with food, as much as a
-- resident takes from its house's stock; strangers and everybody else plan their idle time the
-- native way.
local function homelessMealUnits(self, store, food, need)
    local config = getResourceCfg(food)
    local perUnit = config.food * self:getSatietyCoefficient()
    local available = store:getResourceCount(food) + store:getPickReservation(food)
    if available <= 0 or perUnit <= 0 or config.weight <= 0 or getGame():getGameInfo():isResourceBlocked(food) then
        return 0, 0
    end
    local wanted = math.min(math.floor(available * perUnit), need)
    local units = math.min(math.max(1, math.floor(wanted / perUnit)), available)
    local free = math.max(0, self:getCarryingCapacity() - self:getResourcesWeight())
    return math.min(units, math.floor(free / config.weight)), perUnit
end

local function planHomelessMeal(self)
    if not self:isCitizen() or self:getHouse() ~= nil or not self:isHungry() then
        return false
    end
    local store = getGameMap():findFood(self, configRadius('findResourcesRadius', 100))
    if store == nil then
        return false
    end
    local need = math.max(0, self:getSatietyMax() - self:getSatiety())
    for _, food in ipairs(getFoodPriority(self)) do
        local units, perUnit = homelessMealUnits(self, store, food, need)
        if units > 0 then
            self:addTaskSetHint('@hint_eat@')
            if not self:isInsideBuilding(store) then
                self:addTaskWalkTo(store:getDoorPosition(self), 'forward', 0.5, configRadius('pathDefaultLenMax', 1))
                if store:needEnter() then
                    self:addTaskEnter(store)
                end
            end
            self:addTaskPlayAnimation('stay', true)
            self:addTaskRemoveResourceFromBuilding(store, food, units)
            self:addTaskEat(math.floor(units * perUnit), food)
            self:addTaskWait(2000)
            self:addTaskResetHint()
            return true
        end
    end
    return false
end

function Citizen:noworkUpdate()
    if not planHomelessMeal(self) then
        self:planIdle()
    end
end

-- The first-person player's actions.
function Citizen:playerMineSource(source)
    return self:mineSource(source)
end

function Citizen:playerTakeResource(pileUid, resource, count, flag)
    self:addTaskRetrieveFromStorage(pileUid, resource, count)
end

function Citizen:playerPickSource(source)
    self:addTaskPickResource(source)
end

-- What the hands hold stays with the citizen: nothing is thrown away.
function Citizen:playerDropResource()
end

function Citizen:playerRepair(building, probe)
    if probe then
        return true
    end
    return self:repair(building)
end

function Citizen:playerBuild(building, probe)
    if probe then
        return true
    end
    self:addTaskConstruct(building, workStep)
    return true
end

function Citizen:playerKillAnimal(animal)
    self:addTaskWalkToLiveObject(animal, 'forward', true)
    self:addTaskKill(animal:getUID(), 100, nil)
end

function Citizen:playerFireFight(building, probe)
    if probe then
        return wellForFire(self, building) ~= nil
    end
    return self:fireFight(building)
end
