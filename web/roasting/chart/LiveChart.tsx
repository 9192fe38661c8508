// The live roast chart: three stacked canvases drawn by ChartRenderer, pointer handling for the tooltip, event
// clicks and the chart menu. No animation; changes are drawn once per frame.
import { useEffect, useLayoutEffect, useMemo, useRef, useState, type MouseEvent } from 'react';
import { useT } from '../../frame/i18n';
import { useDarkMode } from '../../frame/use-dark-mode';
import type { CremaDeltaSnapshot } from '../crema-delta/crema-delta-indicator';
import type { PhaseData, RoastEvent, RoastSessionView } from '../types';
import { clampMenuTime } from './chart-hits';
import { ChartRenderer, type RenderReport } from './chart-renderer';
import { DEFAULT_CONTROL_RANGES, type ChartReference, type ChartScene, type ControlRanges, type CurveKey } from './chart-scene';
import { chartTexts } from './chart-texts';
import type { TimelinePoint } from './control-flags';
import type { Hover } from './draw-overlay';
import type { GraphSettings } from './graph-settings';
import './live-chart.css';

export interface ChartMenuRequest {
  time: number;
  // Pointer position relative to the chart's box.
  x: number;
  y: number;
}

export interface LiveChartProps {
  view: RoastSessionView;
  settings: GraphSettings;
  events: readonly RoastEvent[];
  phase: PhaseData;
  cremaDelta?: CremaDeltaSnapshot | null;
  references?: readonly ChartReference[];
  hidden?: ReadonlySet<CurveKey>;
  hoverControl?: 'power' | 'drumSpeed' | null;
  controlRanges?: ControlRanges;
  airflowTimeline?: readonly TimelinePoint[];
  airUnit?: string;
  drumUnit?: string;
  // A source is connected; with `view.roasting` it enables the chart menu.
  connected?: boolean;
  height?: number;
  onEventClick?: (index: number) => void;
  onContextMenu?: (request: ChartMenuRequest) => void;
  // After each draw, with what was redrawn.
  onDrawn?: (report: RenderReport) => void;
}

const NO_REFERENCES: readonly ChartReference[] = [];
const NO_HIDDEN: ReadonlySet<CurveKey> = new Set();
const NO_TIMELINE: readonly TimelinePoint[] = [];

function useBoxWidth(ref: React.RefObject<HTMLDivElement | null>): number {
  const [width, setWidth] = useState(0);
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return;
    setWidth(Math.floor(element.clientWidth));
    const observer = new ResizeObserver(() => setWidth(Math.floor(element.clientWidth)));
    observer.observe(element);
    return () => observer.disconnect();
  }, [ref]);
  return width;
}

export function LiveChart(props: LiveChartProps) {
  const { height = 420, onDrawn } = props;
  const t = useT();
  const dark = useDarkMode();
  const box = useRef<HTMLDivElement>(null);
  const backdrop = useRef<HTMLCanvasElement>(null);
  const curves = useRef<HTMLCanvasElement>(null);
  const overlay = useRef<HTMLCanvasElement>(null);
  const renderer = useRef<ChartRenderer | null>(null);
  const hover = useRef<Hover | null>(null);
  const hoverFrame = useRef(0);
  const width = useBoxWidth(box);
  const texts = useMemo(() => chartTexts(t), [t]);

  const scene: ChartScene = {
    view: props.view,
    settings: props.settings,
    events: props.events,
    phase: props.phase,
    cremaDelta: props.cremaDelta ?? null,
    references: props.references ?? NO_REFERENCES,
    hidden: props.hidden ?? NO_HIDDEN,
    hoverControl: props.hoverControl ?? null,
    controlRanges: props.controlRanges ?? DEFAULT_CONTROL_RANGES,
    airflowTimeline: props.airflowTimeline ?? NO_TIMELINE,
    units: { air: props.airUnit ?? 'Pa', drum: props.drumUnit ?? 'Hz' },
    dark,
    texts,
  };

  useLayoutEffect(() => {
    const layers = [backdrop.current, curves.current, overlay.current];
    if (width <= 0 || layers.some((c) => !c)) return;
    const ratio = window.devicePixelRatio || 1;
    for (const canvas of layers as HTMLCanvasElement[]) {
      canvas.width = Math.round(width * ratio);
      canvas.height = Math.round(height * ratio);
    }
    const contexts = (layers as HTMLCanvasElement[]).map((c) => c.getContext('2d'));
    if (contexts.some((c) => !c)) return;
    const [b, c, o] = contexts as CanvasRenderingContext2D[];
    renderer.current = new ChartRenderer({ backdrop: b, curves: c, overlay: o });
    renderer.current.resize(ratio);
  }, [width, height]);

  // Drawing waits for the next frame, so a burst of changes (a reading and a tick, a fast time scale) is drawn
  // once, with the latest props.
  const latest = useRef({ scene, width, height, onDrawn });
  latest.current = { scene, width, height, onDrawn };
  const frame = useRef(0);
  const draw = useRef<(() => void) | null>(null);
  draw.current = () => {
    frame.current = 0;
    const { scene: s, width: w, height: h, onDrawn: done } = latest.current;
    if (!renderer.current || w <= 0) return;
    const report = renderer.current.render(s, w, h, hover.current);
    done?.(report);
  };
  const requestDraw = () => {
    if (!frame.current) frame.current = requestAnimationFrame(() => draw.current?.());
  };

  useLayoutEffect(requestDraw);
  useEffect(
    () => () => {
      cancelAnimationFrame(frame.current);
      cancelAnimationFrame(hoverFrame.current);
      frame.current = 0;
      hoverFrame.current = 0;
    },
    [],
  );

  const pointer = (e: MouseEvent) => {
    const rect = e.currentTarget.getBoundingClientRect();
    return { x: e.clientX - rect.left, y: e.clientY - rect.top };
  };

  const onMouseMove = (e: MouseEvent) => {
    hover.current = pointer(e);
    if (hoverFrame.current || frame.current) return;
    hoverFrame.current = requestAnimationFrame(() => {
      hoverFrame.current = 0;
      renderer.current?.renderHover(hover.current);
    });
  };

  const onMouseLeave = () => {
    hover.current = null;
    renderer.current?.renderHover(null);
  };

  const onClick = (e: MouseEvent) => {
    const { x, y } = pointer(e);
    const index = renderer.current?.eventAt(x, y) ?? null;
    if (index !== null) props.onEventClick?.(index);
  };

  const onContextMenu = (e: MouseEvent) => {
    const g = renderer.current?.currentGeometry;
    if (!g || !props.onContextMenu || !props.view.roasting || props.connected === false) return;
    e.preventDefault();
    const { x, y } = pointer(e);
    props.onContextMenu({ time: clampMenuTime(g.timeAt(x), props.settings, props.view.elapsedSeconds), x, y });
  };

  return (
    <div
      ref={box}
      className="live-chart"
      style={{ height }}
      data-testid="live-chart"
      // What the canvases show, readable without pixels: the time axis end and the live Δ line's extent.
      data-max-time={props.settings.maxTime}
      data-delta-points={props.cremaDelta?.live.length ?? 0}
      data-delta-from={props.cremaDelta?.live[0]?.x ?? ''}
      data-references={props.references?.length ?? 0}
      data-event-display={props.settings.eventDisplayMode}
      onMouseMove={onMouseMove}
      onMouseLeave={onMouseLeave}
      onClick={onClick}
      onContextMenu={onContextMenu}
    >
      <canvas ref={backdrop} className="live-chart-layer" />
      <canvas ref={curves} className="live-chart-layer" />
      <canvas ref={overlay} className="live-chart-layer" />
    </div>
  );
}
