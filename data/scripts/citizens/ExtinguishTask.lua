-- The last step of a fire fighter's trip: the water in its hands goes on the fire. The task's
-- fields: "building", the UID of the burning building, and "water", the units thrown. It
-- fails when the hands hold no water; water thrown on a building that no longer burns is lost.
ExtinguishTask = regMeta('ExtinguishTask', TaskScript)

local burningFlag = 1

function ExtinguishTask:onInit()
end

function ExtinguishTask:onDestroy()
end

function ExtinguishTask:update(ms)
    local owner = self:getOwner()
    local water = math.min(self.water or 0, (owner:getResourceCount('water')))
    if water <= 0 or not owner:retrieveResource('water', water) then
        return -1
    end
    local building = getGameMap():getBuilding(self.building or 0)
    if building ~= nil and building:getWorkStatus(burningFlag) then
        for _ = 1, water do
            building:extinguisFire()
        end
    end
    return 1
end
