-- Fields grow vegetables unless the player picks another plant. The field's own tick lists the
-- cells of its current phase; its farmers work them one at a time: they sow the empty cells,
-- tend the growing and ripening ones, harvest the ripe ones and clear the spent ones. The
-- harvest goes into the farmer's hands, who takes it to the nearest store for it.
Field = buildingClass('Field', BaseBuilding)
Field.plant = 'vegetables'

function Field:init()
    self:setPlantType(self.plant)
end

-- A field is sown in its cells: it has no material piles.
function Field:generateResourceBuildArea()
end

-- Cell states.
local cellEmpty, cellGrowing, cellRipening, cellRipe, cellWithered = 0, 1, 2, 3, 4

-- The work of each phase of the field's cycle (the phase works on the cells in its state): the
-- hint, the milliseconds of work at the cell and the event that the work ends with.
local phaseWork = {
    [cellEmpty] = { hint = '@hint_sow@', work = 3000, event = 'sow' },
    [cellGrowing] = { hint = '@hint_tend@', work = 4000, event = 'tend' },
    [cellRipening] = { hint = '@hint_tend@', work = 4000, event = 'tend' },
    [cellRipe] = { hint = '@hint_harvest@', work = 3000, event = 'harvest' },
    [cellWithered] = { hint = '@hint_clear_field@', work = 2000, event = 'clear' },
}

-- A tended plant grows by this share of the farmer's work at full speed.
local tendGrowth = 1.0

-- The first cell of the phase's list that no farmer has taken yet; nil when none.
function Field:freeWorkCell()
    for i = 0, self:getActualCellCount() - 1 do
        local index = self:getActualCellIndex(i)
        local cell = index >= 0 and self:GetPlantCell(index) or nil
        if cell ~= nil and not cell:isReserve() then
            return index, cell
        end
    end
    return nil
end

-- The most of the field's product one ripe cell yields.
function Field:cellYield()
    local plant = self:getPlantCfg()
    return plant ~= nil and plant:getResourceCount() or 0
end

-- Whether the worker has room for the whole yield of one more cell.
function Field:canCarryHarvest(worker)
    local plant = self:getPlantCfg()
    return plant ~= nil and carryableUnits(worker, plant:getResourceOut()) >= self:cellYield()
end

-- The farmer takes the cell for itself, walks to it, works and ends the work with the phase's
-- event; the cell is free again once the event has run, or when the orders are dropped.
function Field:workCell(worker, index, cell, work)
    worker:addTaskSetHint(work.hint)
    worker:addTaskReservePlantCell(self, index, true)
    worker:addTaskWalkTo(groundPoint(cell:getPos()), 'forward', 0.8, 3.0)
    worker:addTaskWork(work.work, 'harvest', '')
    worker:addTaskCallEvent(self, work.event, index, worker:getUID())
    worker:addTaskReservePlantCell(self, index, false)
    worker:addTaskResetHint()
end

-- A free farmer's orders: none while it is hungry or freezing; with goods in hand it harvests
-- one more cell while it has room for its yield, else it takes them to a store; with empty
-- hands it works the next free cell of the phase. True while there is work.
function Field:updateWorker(worker)
    if WorkBuilding.needsCare(worker) then
        return false
    end
    local phase = self:getPlantWorkStatus()
    local work = phaseWork[phase]
    local carried = worker:getResourceInStorage()
    if carried ~= '' then
        if phase == cellRipe and carried == self:getPlantCfg():getResourceOut() and self:canCarryHarvest(worker) then
            local index, cell = self:freeWorkCell()
            if index ~= nil then
                self:workCell(worker, index, cell, work)
                return true
            end
        end
        return WorkBuilding.storeCarried(self, worker, carried)
    end
    if work == nil or (phase == cellRipe and not self:canCarryHarvest(worker)) then
        return false
    end
    local index, cell = self:freeWorkCell()
    if index == nil then
        return false
    end
    self:workCell(worker, index, cell, work)
    return true
end

-- The end of a farmer's work on a cell (p1 the cell, p2 the farmer). The work counts only when
-- the cell is still in the state it was taken in: the frost may have changed it meanwhile.
local cellEvents = {
    sow = function(field, cell)
        if cell:getState() == cellEmpty then
            cell:setState(cellGrowing)
        end
    end,
    tend = function(field, cell)
        local state = cell:getState()
        if state == cellGrowing or state == cellRipening then
            cell:addTime(math.floor(phaseWork[state].work * tendGrowth), true)
        end
    end,
    harvest = function(field, cell, farmer)
        if cell:getState() ~= cellRipe then
            return
        end
        local resource = field:getPlantCfg():getResourceOut()
        local amount = cell:getResourceCount()
        if farmer ~= nil then
            amount = math.min(amount, carryableUnits(farmer, resource))
            if amount > 0 then
                farmer:depositResource(resource, amount)
            end
        end
        -- Each harvest takes one of the plant's; a plant without ripening is gone at once.
        local left = math.max(cell:getHarvestCount() - 1, 0)
        cell:setHarvestCount(left)
        if cell:getPlantCfg():getRipenTime() == 0 then
            cell:setState(cellEmpty)
        else
            cell:setState(left > 0 and cellRipening or cellWithered)
        end
    end,
    clear = function(field, cell)
        if cell:getState() == cellWithered then
            cell:setState(cellEmpty)
        end
    end,
}

function Field:onEvent(name, index, farmerUid)
    local handle = cellEvents[name]
    if handle == nil or index < 0 or index >= self:GetPlantCellCount() then
        return
    end
    local cell = self:GetPlantCell(index)
    if cell == nil or cell:getPlantCfg() == nil then
        return
    end
    handle(self, cell, getGameMap():getLiveObjectByUID(farmerUid))
end
