-- Roads lie on the terrain and need no material piles.
Road = buildingClass('Road')

Road.onHeightCalculation = BaseBuilding.onHeightCalculation
