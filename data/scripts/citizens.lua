-- The script classes of the people in humansConfig: the settlement's citizens and the
-- strangers who come from outside.
require 'scripts/citizens/CitizenClass'
require 'scripts/citizens/Citizen'
require 'scripts/citizens/Strangers'
