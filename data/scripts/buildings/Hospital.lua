-- The hospital. Its healers keep a stock of herbs from the barns, from which the sick who come
-- are treated: the heavy diseases heal nowhere else. A free healer first stores what it
-- carries; while the stock, with the herbs on their way, holds less than "herbsInStock", it
-- fetches a load from the nearest barn that has some. True while there is work.
Hospital = buildingClass('Hospital', WorkBuilding)
Hospital.medicine = 'herbs'
Hospital.herbsInStock = 12

function Hospital:updateWorker(worker)
    local first = self:careOrStore(worker)
    if first ~= nil then
        return first
    end
    local medicine = self.medicine
    local missing = self.herbsInStock - self:getResourceCount(medicine) - self:getPutReservation(medicine)
    if missing <= 0 then
        return false
    end
    local barn = getGameMap():getNearestBarnWithRes(worker, self:getPos(), medicine, false, false,
                                                    buildResourcesRadius())
    if barn == nil then
        return false
    end
    local load = math.min(missing, barn:getResourceCount(medicine) + barn:getPickReservation(medicine),
                          carryableUnits(worker, medicine))
    if load <= 0 then
        return false
    end
    carryTrip(worker, '@hint_fetch_res@', barn, self, medicine, load)
    return true
end
