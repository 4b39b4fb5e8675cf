-- Fields grow wheat unless the player picks another plant.
Field = buildingClass('Field', BaseBuilding)

function Field:init()
    self:setPlantType('wheat')
end

-- A field is sown in its cells: it has no material piles.
function Field:generateResourceBuildArea()
end
