-- The hunter's lodge. A free hunter first brings what it carries to the nearest store that
-- takes it; otherwise it picks the nearest grazing animal of a kind it hunts within the lodge's
-- reach that nobody hunts yet, walks into range of it and, when it is still in range, throws
-- its spear: the blow kills it, and the map leaves the carcass's meat to the hunter, who takes
-- it to a store. Wild animals do not flee from hunters. A lodge takes at most
-- "killsPerSeason" animals in a season, so that the herds live on. True while there is work.
Hunter = buildingClass('Hunter', WorkBuilding)
-- The kinds of animal the hunters go after.
Hunter.prey = { deer = true }
-- Animals the lodge takes in one season.
Hunter.killsPerSeason = 2
-- How far a throw reaches, and how near to the animal the hunter walks to throw.
Hunter.range = 12
Hunter.approach = 6
-- The damage of a throw: enough to kill any game at once.
Hunter.blow = 1000

-- The kills of each lodge by its UID: the season they were counted in and how many.
local kills = {}

local function currentSeason()
    local length = math.max(getGame():getSecsInSeason(), 1)
    return math.floor(getGameTime():getTotalSecs() / length)
end

local function killsOf(lodgeUid)
    local record = kills[lodgeUid]
    if record == nil or record.season ~= currentSeason() then
        return 0
    end
    return record.count
end

-- The lodge's kills in the current season.
function Hunter:killsThisSeason()
    return killsOf(self:getUID())
end

local function distance2(a, b)
    return (a.x - b.x) ^ 2 + (a.y - b.y) ^ 2
end

-- Alive, of a hunted kind and nobody's prey yet.
function Hunter:isPrey(animal)
    local kind = animal:getCfg()
    return kind ~= nil and kind:isWild() and self.prey[kind:getName()] == true and animal:getHealth() > 0
        and not animal:isDieingTask() and not animal:isReserved()
end

-- The nearest prey to the hunter within the lodge's reach; nil when there is none.
function Hunter:findPrey(worker)
    local found = getGameMap():findAnimals(self:getPos3D(), self:sourcesRadius(), nil)
    local at = worker:getPos()
    local best, bestDistance = nil, math.huge
    for _, animal in ipairs(found or {}) do
        if self:isPrey(animal) then
            local d = distance2(animal:getPos(), at)
            if d < bestDistance then
                best, bestDistance = animal, d
            end
        end
    end
    return best
end

function Hunter:updateWorker(worker)
    local first = self:careOrStore(worker)
    if first ~= nil then
        return first
    end
    if self:killsThisSeason() >= self.killsPerSeason then
        return false
    end
    local prey = self:findPrey(worker)
    if prey == nil then
        return false
    end
    worker:addTaskSetHint('@hint_hunt@')
    worker:addTaskReserveLiveObject(prey, true)
    worker:addTaskWalkTo(groundPoint(prey:getPos()), 'forward', self.approach, self.approach + 2)
    local aim = TaskScript:new(worker, 'AimTask')
    aim.target = prey:getUID()
    aim.range = self.range
    aim.lodge = self:getUID()
    aim.limit = self.killsPerSeason
    worker:addScriptTask(aim)
    worker:addTaskKill(prey:getUID(), self.blow, self:getUID())
    worker:addTaskReserveLiveObject(prey, false)
    worker:addTaskResetHint()
    return true
end

-- The hunter's aim before the throw. Fields: "target", the UID of the prey; "range", how far
-- the throw reaches; "lodge", the UID of the hunter's lodge, and "limit", the animals it takes
-- in a season. It fails (and the hunter plans anew) when the prey is gone, dying or out of
-- range, or when another hunter of the lodge took the season's last animal meanwhile; else the
-- throw counts as the lodge's kill.
AimTask = regMeta('AimTask', TaskScript)

function AimTask:onInit()
end

function AimTask:onDestroy()
end

function AimTask:update(ms)
    local owner = self:getOwner()
    local prey = getGameMap():getLiveObjectByUID(self.target or 0)
    if prey == nil or prey:getHealth() == 0 or prey:isDieingTask() then
        return -1
    end
    local range = self.range or 0
    if distance2(prey:getPos(), owner:getPos()) > range * range then
        return -1
    end
    local lodge = self.lodge or 0
    local count = killsOf(lodge)
    if count >= (self.limit or 0) then
        return -1
    end
    kills[lodge] = { season = currentSeason(), count = count + 1 }
    return 1
end

-- The save data: the season of the kills and their count.
function Hunter:saveToString()
    local record = kills[self:getUID()]
    if record == nil then
        return ''
    end
    return string.format('season=%d;kills=%d', record.season, record.count)
end

function Hunter:loadFromString(text)
    local season = tonumber(string.match(text or '', 'season=(%d+)'))
    local count = tonumber(string.match(text or '', 'kills=(%d+)'))
    if season ~= nil and count ~= nil then
        kills[self:getUID()] = { season = season, count = count }
    end
end
