-- Pastures keep sheep.
Pasture = buildingClass('Pasture', BaseBuilding)

function Pasture:init()
    self:setAnimalCfg('sheep')
end
