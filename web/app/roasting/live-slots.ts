// Parts of the live screen that need more than a test page can give (canvas drawing), mounted through these
// slots: the page passes the real ones, tests leave them empty and an empty slot draws nothing.
import type { ReactNode } from 'react';
import type { ChartReference } from '../../roasting/chart/chart-scene';
import type { GraphSettings, GraphSettingsCloud } from '../../roasting/chart/graph-settings';
import type { LiveRoast } from '../../roasting/live/live-roast';
import type { AirflowPoint } from '../../roasting/live/airflow-timeline';

export interface ChartContextMenuRequest {
  // Roast seconds under the pointer, and where the menu opens (pixels from the chart box's top left).
  time: number;
  x: number;
  y: number;
  // The chart's time axis, when it knows it better than the defaults.
  axis?: { minTime: number; maxTime: number };
}

export interface ChartSlotProps {
  live: LiveRoast;
  // Where the chart settings are kept for the signed-in user.
  cloud: GraphSettingsCloud | null;
  airflow: readonly AirflowPoint[];
  secondaryChart: boolean;
  // The reference roasts laid over the chart, the first being the reference.
  references?: readonly ChartReference[];
  settingsOpen: boolean;
  onContextMenu: (request: ChartContextMenuRequest) => void;
  // An event line or chip was clicked: open that event in the events tab.
  onEventClick: (index: number) => void;
  // The chart settings as they stand, for the parts of the screen outside the chart (trend colours).
  onSettings?: (settings: GraphSettings) => void;
  // The secondary chart switched on or off from the chart's own toggle.
  onSecondaryChart?: (on: boolean) => void;
  // The screen's notices, placed after the settings panel, and what lies over the chart box (menu, pill).
  notices?: ReactNode;
  overlay?: ReactNode;
}

export interface LiveSlots {
  // The chart settings panel, legend, main and secondary charts; canvas drawing needs a real browser.
  chart?: (props: ChartSlotProps) => ReactNode;
}

