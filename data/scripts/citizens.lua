-- The script classes of the people in humansConfig: the settlement's citizens (with the
-- bow of the first person and the fire fighters' last step) and the strangers who come from
-- outside.
require 'scripts/citizens/CitizenClass'
require 'scripts/citizens/Citizen'
require 'scripts/citizens/ExtinguishTask'
require 'scripts/citizens/Bow'
require 'scripts/citizens/Strangers'
