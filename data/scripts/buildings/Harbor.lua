-- The harbour sends expeditions; the player picks their goal through the work mode
-- "expedition_type", plants unless set.
Harbor = buildingClass('Harbor', BaseBuilding)

function Harbor:init()
    if self:getWorkMode('expedition_type') == '' then
        self:setWorkMode('expedition_type', '0')
    end
end
