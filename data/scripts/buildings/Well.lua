-- The well serves the houses in its radius.
Well = buildingClass('Well', BaseBuilding)
