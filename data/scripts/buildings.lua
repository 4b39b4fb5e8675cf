-- The script classes of the buildings. The configuration tables (scripts/gameconfig/buildings)
-- keep their "config" in these class tables, so this file loads first.
require 'scripts/buildings/BuildingClass'
require 'scripts/buildings/House'
require 'scripts/buildings/Barn'
require 'scripts/buildings/Workplaces'
require 'scripts/buildings/Fisher'
require 'scripts/buildings/Field'
require 'scripts/buildings/Pasture'
require 'scripts/buildings/Well'
require 'scripts/buildings/Road'
require 'scripts/buildings/PavementBuilding'
require 'scripts/buildings/Harbor'
require 'scripts/buildings/Traveler'
