-- Roads lie on the terrain and need no material piles; builders lay them like any site.
Road = buildingClass('Road')

Road.onHeightCalculation = BaseBuilding.onHeightCalculation
Road.updateBuild = BaseBuilding.updateBuild
