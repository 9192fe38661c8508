// window.__cremaLiveChart: what the benchmarks drive. Appends to the synthetic curve and times each one to the
// next frame; draws the same polylines bare on a canvas of the chart's size as the baseline; runs a simulated
// roast at a time scale until a given roast time.
import type { ChartReference } from '../../../roasting/chart/chart-scene';
import { OVERLAY_COLORS } from '../../../roasting/references/overlay-selection';
import { startSimulatedRoast, SyntheticCurve, type SimulatedRoast } from './harness-model';

export type HarnessSource = { kind: 'session'; roast: SimulatedRoast } | { kind: 'synthetic'; curve: SyntheticCurve; references: readonly ChartReference[] };

export interface LiveChartDriver {
  // Replaces the page's source with a synthetic recording curve of `samples` points (0.5 s apart), with
  // `overlays` reference roasts of the same length laid over it.
  loadSynthetic(samples: number, overlays?: number): Promise<void>;
  // Milliseconds from each append to the frame after it.
  appendFrames(count: number): Promise<number[]>;
  // Milliseconds from starting a bare redraw of the same four polylines to the frame after it.
  baselineFrames(count: number): Promise<number[]>;
  // Starts a fresh simulated roast at `scale` (events off when `withEvents` is false).
  startRoast(scale: number, withEvents?: boolean): Promise<void>;
  // Resolves once the roast's elapsed time reaches `seconds`.
  waitForElapsed(seconds: number, timeoutMs?: number): Promise<RoastState>;
  state(): RoastState;
  stop(): void;
}

export interface RoastState {
  elapsed: number;
  samples: number;
  charged: boolean;
  // UTF-8 bytes of the curve as JSON; computed only by waitForElapsed.
  curveBytes?: number;
}

declare global {
  interface Window {
    __cremaLiveChart?: LiveChartDriver;
  }
}

const nextFrame = () =>
  new Promise<void>((resolve) =>
    requestAnimationFrame(() => {
      // Runs after the frame's rendering steps.
      const channel = new MessageChannel();
      channel.port1.onmessage = () => resolve();
      channel.port2.postMessage(null);
    }),
  );

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

function syntheticReferences(samples: number, count: number): ChartReference[] {
  return Array.from({ length: count }, (_, i) => ({
    id: `reference-${i + 1}`,
    name: `Reference ${i + 1}`,
    beanName: null,
    color: OVERLAY_COLORS[i % OVERLAY_COLORS.length],
    curve: new SyntheticCurve(samples).samples().map((s) => ({ ...s, bt: s.bt + 4 * (i + 1), et: s.et + 4 * (i + 1) })),
    events: [],
  }));
}

function chartCanvasSize(): { width: number; height: number; ratio: number } {
  const box = document.querySelector<HTMLElement>('[data-testid="live-chart"]');
  return { width: box?.clientWidth ?? 800, height: box?.clientHeight ?? 420, ratio: window.devicePixelRatio || 1 };
}

export function installLiveChartDriver(setSource: (source: HarnessSource | null) => void, initial: { scale: number; withEvents: boolean }): () => void {
  let current: HarnessSource | null = null;
  let baselineCanvas: HTMLCanvasElement | null = null;
  const use = (source: HarnessSource | null) => {
    if (current?.kind === 'session') current.roast.stop();
    current = source;
    setSource(source);
  };
  const roastState = (): RoastState => {
    if (current?.kind === 'session') {
      const view = current.roast.session.getSnapshot();
      return { elapsed: view.elapsedSeconds, samples: view.curve.length, charged: view.charged };
    }
    if (current?.kind === 'synthetic') return { elapsed: 0, samples: current.curve.samples().length, charged: true };
    return { elapsed: 0, samples: 0, charged: false };
  };

  const driver: LiveChartDriver = {
    async loadSynthetic(samples, overlays = 0) {
      use({ kind: 'synthetic', curve: new SyntheticCurve(samples), references: syntheticReferences(samples, overlays) });
      await nextFrame();
      await nextFrame();
    },
    async appendFrames(count) {
      if (current?.kind !== 'synthetic') throw new Error('load a synthetic curve first');
      const times: number[] = [];
      for (let i = 0; i < count; i++) {
        const start = performance.now();
        current.curve.append();
        await nextFrame();
        times.push(performance.now() - start);
      }
      return times;
    },
    async baselineFrames(count) {
      if (current?.kind !== 'synthetic') throw new Error('load a synthetic curve first');
      const { width, height, ratio } = chartCanvasSize();
      if (!baselineCanvas) {
        baselineCanvas = document.createElement('canvas');
        baselineCanvas.style.cssText = `position:fixed;left:0;bottom:0;width:${width}px;height:${height}px;pointer-events:none;opacity:0.01`;
        document.body.appendChild(baselineCanvas);
      }
      baselineCanvas.width = Math.round(width * ratio);
      baselineCanvas.height = Math.round(height * ratio);
      const ctx = baselineCanvas.getContext('2d')!;
      ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
      const curve = current.curve.samples();
      const span = curve[curve.length - 1].time || 1;
      const series = [(s: (typeof curve)[number]) => s.bt, (s: (typeof curve)[number]) => s.et, (s: (typeof curve)[number]) => s.btRor * 5, (s: (typeof curve)[number]) => s.etRor * 5];
      const times: number[] = [];
      for (let i = 0; i < count; i++) {
        const start = performance.now();
        ctx.clearRect(0, 0, width, height);
        for (const value of series) {
          ctx.beginPath();
          for (let k = 0; k < curve.length; k++) {
            const x = (curve[k].time / span) * width;
            const y = height - value(curve[k]);
            if (k === 0) ctx.moveTo(x, y);
            else ctx.lineTo(x, y);
          }
          ctx.stroke();
        }
        await nextFrame();
        times.push(performance.now() - start);
      }
      return times;
    },
    async startRoast(scale, withEvents = false) {
      use({ kind: 'session', roast: startSimulatedRoast(scale, { withEvents, preheatSeconds: 1 }) });
      await nextFrame();
    },
    async waitForElapsed(seconds, timeoutMs = 600_000) {
      const end = performance.now() + timeoutMs;
      while (roastState().elapsed < seconds || !roastState().charged) {
        if (performance.now() > end) throw new Error(`roast did not reach ${seconds} s`);
        await sleep(50);
      }
      const state = roastState();
      if (current?.kind === 'session') state.curveBytes = new TextEncoder().encode(JSON.stringify(current.roast.session.getSnapshot().curve)).length;
      return state;
    },
    state: roastState,
    stop: () => use(null),
  };

  use({ kind: 'session', roast: startSimulatedRoast(initial.scale, { withEvents: initial.withEvents }) });
  window.__cremaLiveChart = driver;
  return () => {
    if (current?.kind === 'session') current.roast.stop();
    current = null;
    baselineCanvas?.remove();
    delete window.__cremaLiveChart;
  };
}
