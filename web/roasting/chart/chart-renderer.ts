// Draws the main chart on three stacked canvases: the back layer (grid, zones, band, event lines) and the curve
// layer are redrawn only when what they show changes, and the curve layer only strokes new segments when the
// curve has grown; the top layer is cleared and redrawn every time, and holds only small things.
import { chartGeometry, type ChartGeometry } from './chart-geometry';
import { chipAt, type ChipRowLayout } from './event-chips';
import { eventLineAt } from './chart-hits';
import { backdropKey, drawBackdrop } from './draw-backdrop';
import { CurveLayer } from './curve-layer';
import { drawOverlay, type Hover } from './draw-overlay';
import type { ChartScene } from './chart-scene';
import { CHIP_ROW } from './chart-geometry';

export interface ChartLayers {
  backdrop: CanvasRenderingContext2D;
  curves: CanvasRenderingContext2D;
  overlay: CanvasRenderingContext2D;
}

export interface RenderReport {
  backdrop: boolean;
  curves: 'full' | 'append' | 'none';
}

export class ChartRenderer {
  private readonly curveLayer: CurveLayer;
  private backdropKey = '';
  private geometry: ChartGeometry | null = null;
  private chips: ChipRowLayout = { step: 0, chips: [] };
  private scene: ChartScene | null = null;
  private pixelRatio = 1;

  constructor(private readonly layers: ChartLayers) {
    this.curveLayer = new CurveLayer(layers.curves);
  }

  // Canvas size in CSS pixels; the caller has already sized the canvases' backing stores by `pixelRatio`.
  resize(pixelRatio: number): void {
    this.pixelRatio = pixelRatio;
    for (const ctx of Object.values(this.layers)) ctx.setTransform(pixelRatio, 0, 0, pixelRatio, 0, 0);
    this.backdropKey = '';
    this.curveLayer.invalidate();
  }

  render(scene: ChartScene, width: number, height: number, hover: Hover | null = null): RenderReport {
    const g = chartGeometry(width, height, scene.settings);
    this.geometry = g;
    this.scene = scene;
    const key = backdropKey(scene, g);
    const backdrop = key !== this.backdropKey;
    if (backdrop) {
      drawBackdrop(this.layers.backdrop, g, scene);
      this.backdropKey = key;
    }
    const curves = this.curveLayer.draw(g, scene);
    this.chips = drawOverlay(this.layers.overlay, g, scene, hover);
    return { backdrop, curves };
  }

  // Only the top layer, for pointer moves.
  renderHover(hover: Hover | null): void {
    if (this.scene && this.geometry) this.chips = drawOverlay(this.layers.overlay, this.geometry, this.scene, hover);
  }

  get currentGeometry(): ChartGeometry | null {
    return this.geometry;
  }

  get ratio(): number {
    return this.pixelRatio;
  }

  // The event under a click: its chip in the chip row, else its line in the plot.
  eventAt(x: number, y: number): number | null {
    if (!this.scene || !this.geometry) return null;
    if (y >= CHIP_ROW.top && y <= CHIP_ROW.top + CHIP_ROW.height) return chipAt(this.chips, x)?.chip.eventIndex ?? null;
    const { plot } = this.geometry;
    if (y < plot.top || y > plot.bottom) return null;
    return eventLineAt(this.scene.events, this.geometry.x, x);
  }
}
