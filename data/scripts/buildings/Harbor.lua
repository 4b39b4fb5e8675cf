-- The harbour sends one expedition once it is built; the player picks its goal through the
-- work mode "expedition_type" (0 plants, 1 trees, 2 animals), plants unless set. When the
-- expedition is back the map puts the travellers' camp in its place.
Harbor = buildingClass('Harbor', BaseBuilding)

local stateBuilt = 4

function Harbor:init()
    if self:getWorkMode('expedition_type') == '' then
        self:setWorkMode('expedition_type', '0')
    end
end

-- The work mode "expedition_sent" is saved with the harbour: a loaded harbour whose
-- expedition is under way (the level brings it back) sends no second one, nor does the
-- harbour's own upgrade when its expedition ends.
function Harbor:onStateChange()
    if self:getState() ~= stateBuilt or self:getWorkMode('expedition_sent') ~= '' then
        return
    end
    -- A build tool's preview stands built but on no list of the map: it sends nothing.
    local map = getGameMap()
    if map == nil or map:getBuilding(self:getUID()) == nil then
        return
    end
    self:setWorkMode('expedition_sent', '1')
    -- The work mode's getter also gives back its name: the goal is its first value only.
    local goal = self:getWorkMode('expedition_type')
    map:addExpedition(self, 0, tonumber(goal) or 0)
end
