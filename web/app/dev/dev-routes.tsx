// The developer and harness pages of the test edition, as route groups the route table mounts only there. Each
// page is its own chunk, so nothing of them (script or style) is left in a build that never mounts them.
import { lazy, Suspense, type ComponentType, type LazyExoticComponent } from 'react';
import { Route } from 'react-router';

const RoasterBenchPage = /* @__PURE__ */ lazy(() => import('./RoasterBenchPage').then((m) => ({ default: m.RoasterBenchPage })));
const LiveChartHarnessPage = /* @__PURE__ */ lazy(() =>
  import('./live-chart/LiveChartHarnessPage').then((m) => ({ default: m.LiveChartHarnessPage })),
);
const MachineDialogsPage = /* @__PURE__ */ lazy(() =>
  import('./machines/MachineDialogsPage').then((m) => ({ default: m.MachineDialogsPage })),
);
const PlanEditorHarnessPage = /* @__PURE__ */ lazy(() =>
  import('./plan-editor/PlanEditorHarnessPage').then((m) => ({ default: m.PlanEditorHarnessPage })),
);
const RoastSaveHarnessPage = /* @__PURE__ */ lazy(() =>
  import('./roast-save/RoastSaveHarnessPage').then((m) => ({ default: m.RoastSaveHarnessPage })),
);
const ComparePage = /* @__PURE__ */ lazy(() => import('./compare/ComparePage').then((m) => ({ default: m.ComparePage })));

const loaded = (Page: LazyExoticComponent<ComponentType>) => (
  <Suspense fallback={null}>
    <Page />
  </Suspense>
);

// Pages without sign-in.
export const devPublicRoutes = () => (
  <>
    <Route path="dev/roaster" element={loaded(RoasterBenchPage)} />
    <Route path="dev/live-chart" element={loaded(LiveChartHarnessPage)} />
  </>
);

// Pages inside the signed-in frame.
export const devSignedInRoutes = () => (
  <>
    <Route path="dev/machines" element={loaded(MachineDialogsPage)} />
    <Route path="dev/roast-save" element={loaded(RoastSaveHarnessPage)} />
    <Route path="dev/compare" element={loaded(ComparePage)} />
    <Route path="dev/plan-editor" element={loaded(PlanEditorHarnessPage)} />
  </>
);
