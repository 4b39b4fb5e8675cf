-- The barn stores the village's goods in piles around its walls.
Barn = buildingClass('Barn', BaseBuilding)

function Barn:generateResourceArea()
    self:createResourceArea(D3DXVECTOR3(0, 0, self:getLengthCells() / 2 + 1), self:getWidthCells(), 2, 4, 50, true,
                            0.2, 0.2)
end
