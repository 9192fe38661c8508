import { useMemo } from 'react';
import { MAINTENANCE_END, MAINTENANCE_START } from './config';
import { inMaintenance, maintenanceWindow, type MaintenanceWindow } from './maintenance';

export function useMaintenance(): { active: boolean; window: MaintenanceWindow | null } {
  return useMemo(() => {
    const window = maintenanceWindow(MAINTENANCE_START, MAINTENANCE_END);
    return { active: inMaintenance(window, new Date()), window };
  }, []);
}
