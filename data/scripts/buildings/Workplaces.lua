-- Work buildings: their workers bring their products to a pile beside the building.
WorkBuilding = buildingClass('WorkBuilding', BaseBuilding)

function WorkBuilding:generateResourceArea()
    self:createResourceArea(D3DXVECTOR3(self:getWidthCells() / 2 + 1, 0, 0), 1, 2, 4, 10, true, 0.2, 0.2)
end

Woodcutter = buildingClass('Woodcutter', WorkBuilding)
Quarry = buildingClass('Quarry', WorkBuilding)

-- The workshop crafts the recipes it offers from the goods its workers bring.
Workshop = buildingClass('Workshop', WorkBuilding)

function Workshop:init()
    self:addCraftRecipes('iron')
    self:addCraftRecipes('tools')
end
