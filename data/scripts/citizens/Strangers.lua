-- Strangers: travellers and raiders plan as citizens do; being no citizens, they never eat at
-- the settlement's stores.
Nomad = citizenClass('Nomad', Citizen)
Raider = citizenClass('Raider', Citizen)
