-- The well serves the houses in its radius, and holds the water that the citizens carry to
-- fires: a built well never runs dry, each update fills it up to its capacity again.
Well = buildingClass('Well', BaseBuilding)

local stateBuilt = 4

function Well:update(ms)
    if self:getState() == stateBuilt and self:getResourceCount('water') < self:getCapacityDefault() then
        self:setResourceCount('water', self:getCapacityDefault())
    end
end
