-- The game's configuration tables, read by the native side at every game start.
require 'scripts/gameconfig/params'
require 'scripts/gameconfig/resources'
require 'scripts/gameconfig/sources'
require 'scripts/gameconfig/plants'
require 'scripts/gameconfig/buildings'
require 'scripts/gameconfig/living'
require 'scripts/gameconfig/crafts'
require 'scripts/gameconfig/world'
