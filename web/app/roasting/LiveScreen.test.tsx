// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { useRef, useState } from 'react';
import { MemoryRouter } from 'react-router';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { LocaleProvider } from '../../frame/i18n';
import { ToastProvider } from '../../frame/toasts';
import { createMachineList } from '../../machines/machine-list';
import type { MachineRow } from '../../machines/machine-record';
import { createOfflineSync } from '../../roast-log/offline-sync';
import { createRoastSaver } from '../../roast-log/save-roast';
import { fakeCloud, type FakeCloud } from '../../roast-log/testing/fake-cloud';
import { FakeStorage } from '../../frame/testing/fake-storage';
import { roastLogTexts } from '../../roast-log/translate';
import { ManualTime } from '../../roaster/testing/manual-time';
import { EMPTY_BATCH_FORM, type BatchForm } from '../../roasting/batch-details';
import { LiveRoast, type LiveNotice } from '../../roasting/live/live-roast';
import type { SessionEffects } from '../../roasting/session/effects';
import { seededRandom } from '../../roasting/session/testing/seeded-random';
import { MemoryStore } from '../../roasting/session/testing/session-harness';
import { LiveScreen } from './LiveScreen';
import type { LiveSlots } from './live-slots';
import { useNotify, type LiveScreenWiring } from './use-live-screen';

// Each roast here runs half a minute of simulated ticks through React; on a shared two-core machine that takes
// longer than the default five seconds.
vi.setConfig({ testTimeout: 20_000 });

const machine = (id: string, name: string, preset: string): MachineRow =>
  ({ id, name, preset, user_id: 'u1', created_at: '', extra_channels: [] }) as unknown as MachineRow;

const MACHINES = [machine('sim', '시뮬레이터', 'simulation'), machine('g', 'Giesen W6', 'giesen')];

interface Mounted {
  time: ManualTime;
  live: LiveRoast;
  cloud: FakeCloud;
}

// Stands in for the canvas chart: a right click at roast second 450.
const CHART_STAND_IN: LiveSlots = {
  chart: ({ onContextMenu, notices, overlay }) => (
    <>
      {notices}
      <button type="button" onClick={() => onContextMenu({ time: 450, x: 10, y: 10 })}>
        chart
      </button>
      {overlay}
    </>
  ),
};

function Screen({ mounted, form }: { mounted: Mounted; form: BatchForm }) {
  const notify = useNotify();
  const notifyRef = useRef(notify);
  notifyRef.current = notify;
  const [live] = useState(() => {
    const time = mounted.time;
    const effects: SessionEffects = {
      clock: time,
      timers: time,
      local: new MemoryStore(),
      session: new MemoryStore(),
      random: seededRandom(5),
      uuid: () => 'roast-uuid',
      wakeLock: { request() {}, release() {} },
      connections: { serialConnected: () => false, bridgeConnected: () => false },
      log: () => {},
    };
    const loader = { recentLogs: async () => [], curves: async () => [], countSince: async () => 0 };
    const created = new LiveRoast({
      effects,
      connect: async () => ({ ok: false, notice: { key: 'toast.connectError', kind: 'error' } }),
      notify: (n: LiveNotice) => notifyRef.current(n),
      loader,
      phaseStore: new MemoryStore(),
    });
    mounted.live = created;
    return created;
  });
  const [batchForm, setBatchForm] = useState(form);
  const storage = new FakeStorage();
  const t = roastLogTexts('ko');
  const saver = createRoastSaver({
    client: mounted.cloud.client,
    storage,
    now: () => new Date(2026, 11, 15, 9, 0),
    online: () => true,
    userId: async () => 'u1',
    confirm: async () => true,
    t,
    uuid: () => 'uuid',
    backup: async () => {},
  });
  const wiring: LiveScreenWiring = {
    live,
    machines: { rows: MACHINES, loading: false },
    machineList: createMachineList({ load: async () => ({ ok: true, rows: MACHINES }), logLoadError: () => {} }),
    recovery: null,
    recover: async () => {},
    dismissRecovery: () => {},
    selectMachine: async (row) => void (await live.selectMachine(row)),
    batchForm,
    setBatchForm,
    batchSource: null,
    roastLog: { saver, offlineSync: createOfflineSync({ client: mounted.cloud.client, storage, nowMs: () => 0, t }) },
    timeScale: 1,
    client: mounted.cloud.client,
  };
  return <LiveScreen screen={wiring} live={live} slots={CHART_STAND_IN} userId="u1" />;
}

async function mount(form: BatchForm = EMPTY_BATCH_FORM): Promise<Mounted> {
  const mounted = {
    time: new ManualTime(),
    cloud: fakeCloud(() => ({ data: { success: true, log_id: 'log-1' }, error: null })),
  } as Mounted;
  render(
    <MemoryRouter>
      <LocaleProvider locale="ko">
        <ToastProvider>
          <Screen mounted={mounted} form={form} />
        </ToastProvider>
      </LocaleProvider>
    </MemoryRouter>,
  );
  await act(() => mounted.live.selectMachine(MACHINES[0]));
  await act(() => mounted.time.advance(1000));
  return mounted;
}

const advance = (m: Mounted, ms: number) => act(() => m.time.advance(ms));
const labels = (m: Mounted) => m.live.events.getSnapshot().events.map((e) => e.label);

afterEach(() => {
  cleanup();
  localStorage.clear();
});

describe('live screen keyboard', () => {
  it('shows the overlay while Ctrl is held, marks nothing, and charges on Ctrl+S', async () => {
    const m = await mount();
    fireEvent.click(screen.getByRole('button', { name: '준비' }));
    expect(m.live.session.getSnapshot().monitoring).toBe(true);

    fireEvent.keyDown(window, { key: 'Control', code: 'ControlLeft', ctrlKey: true });
    expect(screen.getByRole('dialog', { name: '키보드 단축키' })).toBeTruthy();
    fireEvent.keyUp(window, { key: 'Control', code: 'ControlLeft' });
    expect(screen.queryByRole('dialog', { name: '키보드 단축키' })).toBeNull();
    expect(labels(m)).toEqual([]);
    expect(m.live.session.getSnapshot().charged).toBe(false);

    const allowed = fireEvent.keyDown(window, { key: 's', code: 'KeyS', ctrlKey: true });
    expect(allowed).toBe(false);
    expect(labels(m)).toEqual(['Charge']);
    m.live.dispose();
  });

  it('ignores the combinations while no roast is watched', async () => {
    const m = await mount();
    const allowed = fireEvent.keyDown(window, { key: 's', code: 'KeyS', ctrlKey: true });
    expect(allowed).toBe(true);
    fireEvent.keyDown(window, { key: 'Control', ctrlKey: true });
    expect(screen.queryByRole('dialog', { name: '키보드 단축키' })).toBeNull();
    expect(m.live.session.getSnapshot().charged).toBe(false);
    m.live.dispose();
  });
});

describe('live screen roaster selection', () => {
  it('refuses another profile while monitoring', async () => {
    const m = await mount();
    fireEvent.click(screen.getByRole('button', { name: '준비' }));
    await act(async () => {
      fireEvent.change(screen.getByTestId('roaster-select'), { target: { value: 'g' } });
    });
    expect(screen.getByText('로스팅 중에는 로스터를 변경할 수 없습니다. 종료 후 변경해주세요.')).toBeTruthy();
    expect((screen.getByTestId('roaster-select') as HTMLSelectElement).value).toBe('sim');
    expect(m.live.getSnapshot().link?.kind).toBe('simulation');
    m.live.dispose();
  });
});

describe('End dialog', () => {
  async function roastToEnd() {
    const m = await mount({ ...EMPTY_BATCH_FORM, outputAmount: '850' });
    fireEvent.click(screen.getByRole('button', { name: '시작' }));
    fireEvent.click(screen.getByRole('button', { name: '투입' }));
    await advance(m, 30_000);
    fireEvent.click(screen.getByRole('button', { name: '종료' }));
    return { m, dialog: screen.getByRole('dialog', { name: '로스팅 종료' }) };
  }

  it('refuses "0" in the quick field and saves without a charge weight when it is empty', async () => {
    const { m, dialog } = await roastToEnd();
    const field = within(dialog).getByRole('textbox');
    fireEvent.change(field, { target: { value: '0' } });
    fireEvent.click(within(dialog).getByRole('button', { name: '저장' }));
    expect(within(dialog).getByRole('alert').textContent).toBe('0보다 큰 숫자를 입력해주세요.');
    expect(m.cloud.calls).toEqual([]);

    fireEvent.change(field, { target: { value: '' } });
    await act(async () => {
      fireEvent.click(within(dialog).getByRole('button', { name: '저장' }));
    });
    expect(m.cloud.calls.map((c) => c.name)).toEqual(['save_roasting_log_with_stock']);
    const payload = m.cloud.calls[0].args.p_log_data as { input_amount: number | null; output_amount: number | null; client_uuid: string };
    expect(payload).toMatchObject({ input_amount: null, output_amount: 850, client_uuid: 'roast-uuid' });
    expect(screen.queryByRole('dialog', { name: '로스팅 종료' })).toBeNull();
    expect(m.live.session.getSnapshot().roasting).toBe(false);
    m.live.dispose();
  });

  it('takes a positive quick value as the charge weight', async () => {
    const { m, dialog } = await roastToEnd();
    fireEvent.change(within(dialog).getByRole('textbox'), { target: { value: '1000' } });
    await act(async () => {
      fireEvent.click(within(dialog).getByRole('button', { name: '저장' }));
    });
    expect(m.cloud.calls[0].args.p_log_data).toMatchObject({ input_amount: 1000, output_amount: 850 });
    m.live.dispose();
  });

  it('offers the batch fields when the roast has no bean and no weights, and saves what is typed there', async () => {
    const m = await mount(EMPTY_BATCH_FORM);
    fireEvent.click(screen.getByRole('button', { name: '시작' }));
    fireEvent.click(screen.getByRole('button', { name: '투입' }));
    await advance(m, 30_000);
    fireEvent.click(screen.getByRole('button', { name: '종료' }));
    const dialog = within(screen.getByRole('dialog', { name: '로스팅 종료' }));
    const [bean, charge, drop] = dialog.getAllByRole('textbox');
    fireEvent.change(bean, { target: { value: 'Kenya AA' } });
    fireEvent.change(charge, { target: { value: '1,000' } });
    fireEvent.change(drop, { target: { value: '1,200' } });
    expect(dialog.getByRole('alert').textContent).toBe(roastLogTexts('ko')('info.outputAboveInput'));
    fireEvent.change(drop, { target: { value: '850' } });
    await act(async () => {
      fireEvent.click(dialog.getByRole('button', { name: '저장' }));
    });
    expect(m.cloud.calls[0].args.p_log_data).toMatchObject({ bean_name: 'Kenya AA', input_amount: 1000, output_amount: 850 });
    m.live.dispose();
  });

  it('goes back to the roast on cancel and discards after confirming delete', async () => {
    const { m, dialog } = await roastToEnd();
    fireEvent.click(within(dialog).getByRole('button', { name: '계속 로스팅' }));
    expect(m.live.session.getSnapshot().roasting).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: '종료' }));
    fireEvent.click(within(screen.getByRole('dialog')).getByRole('button', { name: '삭제' }));
    fireEvent.click(within(screen.getByRole('dialog')).getByRole('button', { name: '삭제' }));
    expect(m.live.session.getSnapshot()).toMatchObject({ roasting: false, ending: false, charged: false });
    expect(screen.getByText('로스팅 기록이 삭제되었습니다.')).toBeTruthy();
    expect(m.cloud.calls).toEqual([]);
    m.live.dispose();
  });
});

describe('chart menu', () => {
  it('opens only on a recording roast, at most at the present, and marks, notes and changes controls there', async () => {
    const m = await mount();
    fireEvent.click(screen.getByRole('button', { name: 'chart' }));
    expect(screen.queryByTestId('chart-menu')).toBeNull();

    fireEvent.click(screen.getByRole('button', { name: '시작' }));
    fireEvent.click(screen.getByRole('button', { name: '투입' }));
    await advance(m, 40_000);
    fireEvent.click(screen.getByRole('button', { name: 'chart' }));
    const menu = within(screen.getByTestId('chart-menu'));
    expect(menu.getByText('0:40에 이벤트 추가')).toBeTruthy();
    fireEvent.click(menu.getByRole('menuitem', { name: '1차 크랙' }));
    expect(screen.queryByTestId('chart-menu')).toBeNull();

    fireEvent.click(screen.getByRole('button', { name: 'chart' }));
    const note = within(screen.getByTestId('chart-menu')).getByRole('textbox');
    fireEvent.change(note, { target: { value: '연기 많음' } });
    fireEvent.keyDown(note, { key: 'Enter' });

    fireEvent.click(screen.getByRole('button', { name: 'chart' }));
    const power = within(screen.getByTestId('chart-menu')).getByLabelText('파워');
    fireEvent.change(power, { target: { value: '70' } });
    fireEvent.keyDown(power, { key: 'Enter' });

    // The simulated roast also finds its Turning Point on its own; that one is not the menu's.
    const events = m.live.events
      .getSnapshot()
      .events.filter((e) => e.label !== 'Turning Point')
      .map((e) => [e.label, e.time]);
    expect(events).toEqual([
      ['Charge', 0],
      ['First Crack', 40],
      ['📝 연기 많음', 40],
      ['Power 70%', 40],
    ]);
    expect(m.live.session.getSnapshot().setpoints.gas).toBe(70);
    m.live.dispose();
  });
});

describe('connection trouble on the live screen', () => {
  it('lists the causes after two failed attempts and leads into manual entry', async () => {
    const m = await mount();
    await act(() => m.live.selectMachine(MACHINES[1]));
    for (let attempt = 0; attempt < 2; attempt += 1) {
      await act(async () => fireEvent.click(screen.getByRole('button', { name: '연결' })));
    }
    const notice = within(screen.getByTestId('connect-trouble'));
    expect(notice.getByText('로스터 연결에 계속 실패하고 있습니다')).toBeTruthy();
    const causes = notice.getAllByRole('listitem');
    expect(causes).toHaveLength(4);
    // The driver hint closes the list; its marked words are bold.
    expect(causes[3].querySelector('b')?.textContent).toBe('dmesg');
    expect(causes[3].textContent).not.toContain('<b>');
    expect(notice.queryByText('FTDI 드라이버 받기')).toBeNull();

    fireEvent.click(notice.getByRole('button', { name: '수기 모드로 오늘 배치 기록하기' }));
    expect(screen.queryByTestId('connect-trouble')).toBeNull();
    expect(screen.getByTestId('manual-entry')).toBeTruthy();
    expect(m.live.session.getSnapshot().manualEntry).toBe(true);
    m.live.dispose();
  });

  it('shows the no-port notice when the browser chooser closes with nothing granted', async () => {
    const serial = {
      getPorts: async () => [],
      requestPort: async () => {
        throw new DOMException('No port selected by the user.', 'NotFoundError');
      },
    };
    Object.defineProperty(navigator, 'serial', { configurable: true, value: serial });
    try {
      const m = await mount();
      await act(() => m.live.selectMachine(machine('usb', 'USB', 'custom')));
      await act(async () => fireEvent.click(screen.getByRole('button', { name: '포트 선택' })));
      const notice = within(await screen.findByTestId('connect-trouble'));
      expect(notice.getByText('연결할 포트를 찾지 못했습니다')).toBeTruthy();
      expect(notice.getAllByRole('listitem').map((item) => item.textContent)).toEqual([
        'USB 케이블이 로스터와 컴퓨터에 단단히 꽂혀 있는지 확인하세요.',
        '로스터 전원이 켜져 있는지 확인하세요.',
        '포트 선택 창에서 ttyUSB 또는 ttyACM 항목을 고르세요. 권한이 없으면 사용자를 dialout 그룹에 추가하세요.',
      ]);
      expect(m.live.getSnapshot().connecting).toBe(false);
      m.live.dispose();
    } finally {
      delete (navigator as { serial?: unknown }).serial;
    }
  });
});
