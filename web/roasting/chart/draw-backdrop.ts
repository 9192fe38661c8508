// The chart's back layer: grid, axes and their labels, pre-heat and phase zones, the usual-range band with the
// live Δ line, and the event lines. Redrawn only when one of those changes, never for the curve itself.
import { bandAxis, bandPoints } from '../crema-delta/band';
import { formatRoastTime, phaseSegments } from '../events/phase-metrics';
import { labelledTimeTicks, rorTicks, tempTicks, timeTicks, type ChartGeometry } from './chart-geometry';
import { FONT, colorsFor, withAlpha, type ChartScene } from './chart-scene';

export interface Zone {
  from: number;
  to: number;
  color: string;
  preheat: boolean;
}

// Pre-heat from the chart's start to Charge, then the phase segments; drying only once the Turning Point is known.
export function backgroundZones(scene: ChartScene): Zone[] {
  const { view, phase, settings } = scene;
  if (!view.charged) return [];
  const zones: Zone[] = [];
  if (settings.minTime < 0) zones.push({ from: settings.minTime, to: 0, color: '', preheat: true });
  const last = view.curve.length > 0 ? view.curve[view.curve.length - 1].time : 0;
  for (const segment of phaseSegments(phase, true, last)) {
    if (segment.name === 'drying' && phase.tpTime === null) continue;
    zones.push({ from: segment.start, to: segment.end, color: segment.color, preheat: false });
  }
  return zones;
}

export function bandGeometry(scene: ChartScene) {
  const snapshot = scene.cremaDelta;
  const profile = snapshot?.profile.profile;
  if (!snapshot || !profile || !scene.view.charged) return null;
  const points = bandPoints(profile, scene.view.elapsedSeconds, snapshot.firstOfDay);
  const axis = bandAxis(points, snapshot.live);
  return axis ? { points, axis, live: snapshot.live } : null;
}

// What the back layer depends on, in pixels where it moves with time, so a new sample rarely changes it.
export function backdropKey(scene: ChartScene, g: ChartGeometry): string {
  const zones = backgroundZones(scene).map((z) => [Math.round(g.x(z.from)), Math.round(g.x(z.to)), z.color]);
  const band = bandGeometry(scene);
  const s = scene.settings;
  return JSON.stringify([
    g.width,
    g.height,
    scene.dark,
    s.minTime,
    s.maxTime,
    s.minTemp,
    s.maxTemp,
    s.minRor,
    s.maxRor,
    s.rorStepSize,
    s.btRorColor,
    zones,
    scene.events.map((e) => [e.time, e.color]),
    band ? [band.points.length, band.live.length, band.axis.min, band.axis.max] : null,
    scene.texts.preheat,
  ]);
}

export function drawBackdrop(ctx: CanvasRenderingContext2D, g: ChartGeometry, scene: ChartScene): void {
  const colors = colorsFor(scene.dark);
  const { plot } = g;
  // Transparent around the plot, so the chart sits on whatever card holds it.
  ctx.clearRect(0, 0, g.width, g.height);
  ctx.fillStyle = colors.background;
  ctx.fillRect(plot.left, plot.top, plot.right - plot.left, plot.bottom - plot.top);
  drawZones(ctx, g, scene);
  drawGrid(ctx, g, scene);
  drawBand(ctx, g, scene);
  ctx.save();
  ctx.setLineDash([4, 4]);
  ctx.lineWidth = 1;
  for (const event of scene.events) {
    const x = g.x(event.time);
    if (x < plot.left || x > plot.right) continue;
    ctx.strokeStyle = event.color;
    ctx.beginPath();
    ctx.moveTo(x, plot.top);
    ctx.lineTo(x, plot.bottom);
    ctx.stroke();
  }
  ctx.restore();
}

function drawZones(ctx: CanvasRenderingContext2D, g: ChartGeometry, scene: ChartScene): void {
  const colors = colorsFor(scene.dark);
  const { plot } = g;
  for (const zone of backgroundZones(scene)) {
    const left = Math.max(plot.left, g.x(zone.from));
    const right = Math.min(plot.right, g.x(zone.to));
    if (right <= left) continue;
    ctx.fillStyle = zone.preheat ? colors.preheatZone : withAlpha(zone.color, scene.dark ? 0.1 : 0.08);
    ctx.fillRect(left, plot.top, right - left, plot.bottom - plot.top);
    ctx.font = FONT;
    // A word wider than its zone would spill over the axis and the first curve points.
    if (zone.preheat && ctx.measureText(scene.texts.preheat).width + 8 <= right - left) {
      ctx.fillStyle = colors.preheatText;
      ctx.textAlign = 'center';
      ctx.textBaseline = 'middle';
      // Near the top: the pre-heat curve runs through the middle of the default temperature range.
      ctx.fillText(scene.texts.preheat, (left + right) / 2, plot.top + 16);
    }
  }
}

function drawGrid(ctx: CanvasRenderingContext2D, g: ChartGeometry, scene: ChartScene): void {
  const colors = colorsFor(scene.dark);
  const s = scene.settings;
  const { plot } = g;
  ctx.lineWidth = 1;
  ctx.strokeStyle = colors.grid;
  ctx.beginPath();
  for (const t of timeTicks(s)) {
    const x = Math.round(g.x(t)) + 0.5;
    ctx.moveTo(x, plot.top);
    ctx.lineTo(x, plot.bottom);
  }
  for (const v of tempTicks(s)) {
    const y = Math.round(g.yTemp(v)) + 0.5;
    ctx.moveTo(plot.left, y);
    ctx.lineTo(plot.right, y);
  }
  ctx.stroke();
  ctx.strokeStyle = colors.axis;
  ctx.strokeRect(plot.left + 0.5, plot.top + 0.5, plot.right - plot.left, plot.bottom - plot.top);

  ctx.font = FONT;
  ctx.fillStyle = colors.label;
  ctx.textAlign = 'center';
  ctx.textBaseline = 'top';
  const minutes = timeTicks(s);
  const widest = Math.max(0, ...minutes.map((t) => ctx.measureText(formatRoastTime(t)).width));
  for (const t of labelledTimeTicks(minutes, g.x(60) - g.x(0), widest)) ctx.fillText(formatRoastTime(t), g.x(t), plot.bottom + 6);
  ctx.textAlign = 'right';
  ctx.textBaseline = 'middle';
  for (const v of tempTicks(s)) ctx.fillText(`${v}°`, plot.left - 6, g.yTemp(v));
  ctx.textAlign = 'left';
  ctx.fillStyle = s.btRorColor;
  for (const v of rorTicks(s)) ctx.fillText(String(v), plot.right + 6, g.yRor(v));
  ctx.textBaseline = 'bottom';
  // High enough to clear the label of a tick on the top edge, below the chip row.
  ctx.fillText('RoR', plot.right + 6, plot.top - 7);
}

function drawBand(ctx: CanvasRenderingContext2D, g: ChartGeometry, scene: ChartScene): void {
  const band = bandGeometry(scene);
  if (!band) return;
  const colors = colorsFor(scene.dark);
  const { min, max } = band.axis;
  const y = (v: number) => g.plot.bottom - ((v - min) / (max - min)) * (g.plot.bottom - g.plot.top);
  ctx.save();
  ctx.beginPath();
  ctx.rect(g.plot.left, g.plot.top, g.plot.right - g.plot.left, g.plot.bottom - g.plot.top);
  ctx.clip();
  ctx.fillStyle = colors.band;
  ctx.beginPath();
  band.points.forEach((p, i) => (i === 0 ? ctx.moveTo(g.x(p.x), y(p.upper)) : ctx.lineTo(g.x(p.x), y(p.upper))));
  for (let i = band.points.length - 1; i >= 0; i--) ctx.lineTo(g.x(band.points[i].x), y(band.points[i].lower));
  ctx.closePath();
  ctx.fill();
  ctx.font = FONT;
  ctx.fillStyle = colors.bandLine;
  ctx.textAlign = 'left';
  ctx.textBaseline = 'bottom';
  const first = band.points[0];
  ctx.fillText(scene.texts.bandLabel, g.x(first.x) + 2, y(first.upper) - 2);
  if (band.live.length > 1) {
    ctx.strokeStyle = colors.bandLine;
    ctx.lineWidth = 1.5;
    ctx.setLineDash([5, 4]);
    ctx.beginPath();
    band.live.forEach((p, i) => (i === 0 ? ctx.moveTo(g.x(p.x), y(p.delta)) : ctx.lineTo(g.x(p.x), y(p.delta))));
    ctx.stroke();
    const end = band.live[band.live.length - 1];
    ctx.fillText('Δ*', g.x(end.x) + 4, y(end.delta));
  }
  ctx.restore();
}
