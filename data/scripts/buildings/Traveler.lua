-- The travellers' camp left by an expedition; it is built at once.
Traveler = buildingClass('Traveler', BaseBuilding)

function Traveler:generateResourceBuildArea()
end
