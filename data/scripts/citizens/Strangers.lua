-- Strangers: travellers and raiders live by the same native planning as citizens.
Nomad = citizenClass('Nomad', Citizen)
Raider = citizenClass('Raider', Citizen)
