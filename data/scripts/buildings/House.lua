-- Houses: their families live, sleep and keep warm in them.
House = buildingClass('House', BaseBuilding)
