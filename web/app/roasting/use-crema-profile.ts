// Asks the cremaDelta indicator for the user's usual range whenever the batch (name, roaster, charge) settles
// while no roast records, and once for whether this is the day's first roast.
import { useEffect } from 'react';
import { unitToGrams, type WeightUnit } from '../../frame/weight';
import type { MachineRow } from '../../machines/machine-record';
import type { BatchForm } from '../../roasting/batch-details';
import type { LiveRoast } from '../../roasting/live/live-roast';

const SETTLE_MS = 600;

export function useCremaProfile(live: LiveRoast, form: BatchForm, machine: MachineRow | null, unit: WeightUnit, userId: string, recording: boolean) {
  useEffect(() => {
    void live.crema.determineFirstOfDay(userId);
  }, [live, userId]);

  const charge = Number(form.inputAmount);
  const chargeWeightG = form.inputAmount.trim() !== '' && Number.isFinite(charge) && charge > 0 ? unitToGrams(charge, unit) : null;
  const { logName } = form;
  const machineId = machine?.id ?? null;
  const machineName = machine?.name ?? null;
  useEffect(() => {
    if (recording) return;
    const timer = setTimeout(() => void live.crema.requestProfile({ logName, machineName, machineId, chargeWeightG, userId }), SETTLE_MS);
    return () => clearTimeout(timer);
  }, [live, logName, machineId, machineName, chargeWeightG, userId, recording]);
}
