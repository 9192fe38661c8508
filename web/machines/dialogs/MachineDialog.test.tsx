// @vitest-environment jsdom
// How the dialog wires the form rules into what it shows; the rules themselves are tested in machine-form.
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { LocaleProvider } from '../../frame/i18n';
import type { Locale } from '../../frame/locale';
import { ToastProvider } from '../../frame/toasts';
import { MachineDialog } from './MachineDialog';

type HostWindow = { __DESKTOP_HOST__?: { invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown> } };

afterEach(() => {
  cleanup();
  delete (window as HostWindow).__DESKTOP_HOST__;
});

// The desktop host at its script bridge: two ports, and a probe that answers as told.
function desktopHost(probe: () => Promise<unknown>) {
  const calls: [string, Record<string, unknown> | undefined][] = [];
  (window as HostWindow).__DESKTOP_HOST__ = {
    invoke: async (cmd, args) => {
      calls.push([cmd, args]);
      if (cmd === 'list_serial_ports') return ['/dev/ttyUSB0', '/dev/ttyUSB1'];
      if (cmd === 'auto_detect_roaster') return probe();
      throw new Error(`unexpected ${cmd}`);
    },
  };
  return calls;
}

function openDialog(locale: Locale = 'ko') {
  render(
    <LocaleProvider locale={locale}>
      <ToastProvider>
        <MachineDialog open onClose={() => undefined} userId="u1" machineCount={0} onSaved={() => undefined} onPreview={() => undefined} />
      </ToastProvider>
    </LocaleProvider>,
  );
  return screen.getByRole('dialog');
}

const field = (box: HTMLElement, name: string) => box.querySelector<HTMLInputElement & HTMLSelectElement>(`[name="${name}"]`);
const choose = (box: HTMLElement, name: string, value: string) => fireEvent.change(field(box, name)!, { target: { value } });

describe('MachineDialog', () => {
  it('fills the LAN panel from the chosen Giesen sub-model and offers no extra channels', () => {
    const box = openDialog();
    choose(box, 'brand', 'Giesen');
    choose(box, 'giesenModel', 'w30-pre2018');
    const lan = (key: string) => box.querySelector(`[data-lan=${key}]`)?.textContent;
    expect([lan('roasterIp'), lan('clientIp'), lan('port')]).toEqual(['192.168.0.56', '192.168.0.30', '102']);
    expect([field(box, 'drum.min')?.value, field(box, 'drum.max')?.value]).toEqual(['35', '55']);
    expect(within(box).getByText('이 모델은 Crema Bridge가 필요합니다')).toBeTruthy();
    expect(field(box, 'addExtraChannel')).toBeNull();
  });

  it.each<[Locale, string[]]>([
    ['ko', ['BT (원두 온도): 장치 ID는 0–255 사이의 정수여야 합니다.', '로스터 IP 주소를 입력해주세요.']],
    ['en', ['BT (bean temperature): the device ID must be a whole number from 0 to 255.', "Enter the roaster's IP address."]],
  ])('refuses a bad device ID and a missing address with its own texts (%s)', async (locale, texts) => {
    const box = openDialog(locale);
    fireEvent.change(field(box, 'name')!, { target: { value: 'Neo' } });
    choose(box, 'brand', 'Neuhaus Neotec');
    choose(box, 'model', 'Neoroast');
    fireEvent.change(field(box, 'bt.slaveId')!, { target: { value: '300' } });
    fireEvent.submit(box.querySelector('form')!);
    const alert = await within(box).findByRole('alert');
    expect([...alert.querySelectorAll('li')].map((li) => li.textContent)).toEqual(texts);
    expect(field(box, 'bt.slaveId')!.getAttribute('aria-invalid')).toBe('true');
    expect(field(box, 'roasterIp')!.getAttribute('aria-invalid')).toBe('true');
  });

  it('shows the Phidget settings with their reminder instead of the Modbus fields', () => {
    const box = openDialog();
    choose(box, 'brand', 'Phidget');
    expect(within(box).getByText('Phidget Control Panel에서 Network Server가 실행 중이어야 합니다')).toBeTruthy();
    expect([field(box, 'phidget.serverAddress')?.value, field(box, 'phidget.serverPort')?.value]).toEqual(['127.0.0.1', '8989']);
    expect([field(box, 'bt.slaveId'), field(box, 'baudRate')]).toEqual([null, null]);
  });

  it('disables adding the ninth extra channel and enables it again after a removal', () => {
    const box = openDialog();
    const add = field(box, 'addExtraChannel')!;
    for (let i = 0; i < 8; i++) fireEvent.click(add);
    expect(box.querySelectorAll('tr[data-extra]')).toHaveLength(8);
    expect(add.disabled).toBe(true);
    fireEvent.click(within(box.querySelector('tr[data-extra=custom3]') as HTMLElement).getByRole('button'));
    expect(add.disabled).toBe(false);
    expect([...box.querySelectorAll('tr[data-extra]')].map((row) => row.getAttribute('data-extra'))).not.toContain('custom3');
  });

  it.each([
    ['ko', 'Berto', 'Autonics_Control', 'auto-filled', '설정이 자동 입력됐어요. 아래 IP·포트·레지스터는 직접 편집할 수 있어요'],
    ['ko', 'Aillio', 'Bullet_R1', 'not-ready', '이 모델은 아직 자동 연결 준비중이에요. 설정값은 표시되며 직접 편집·연결할 수 있어요'],
    ['en', 'Berto', 'Autonics_Control', 'auto-filled', 'Settings were filled in for you. You can edit the IP, port and registers below'],
  ] as const)('%s: a %s %s model shows the %s notice and the preview button', (locale, brand, model, kind, text) => {
    const box = openDialog(locale);
    expect(field(box, 'preview')).toBeNull();
    choose(box, 'brand', brand);
    choose(box, 'model', model);
    expect(box.querySelector(`[data-notice=${kind}]`)?.textContent).toBe(text);
    expect(field(box, 'preview')).not.toBeNull();
  });

  it('auto-detects the port through the desktop host with the form line and BT register', async () => {
    const calls = desktopHost(async () => '/dev/ttyUSB1');
    const box = openDialog();
    expect(within(box).queryByRole('button', { name: '포트 선택' })).toBeNull();
    choose(box, 'baudRate', '19200');
    fireEvent.click(within(box).getByRole('button', { name: '자동 감지' }));
    await waitFor(() => expect(within(box).getByTestId('port-status').textContent).toBe('로스터 감지됨: /dev/ttyUSB1'));
    expect(calls).toEqual([
      ['list_serial_ports', undefined],
      ['auto_detect_roaster', { baudRate: 19200, parity: 'None', stopBits: 2, slaveId: 2, functionCode: 4, address: 1000 }],
    ]);
    expect(field(box, 'serialPort')?.value).toBe('/dev/ttyUSB1');
    expect([...box.querySelectorAll('select[name=serialPort] option')].map((o) => o.textContent)).toEqual(['포트 선택...', '/dev/ttyUSB0', '/dev/ttyUSB1']);
  });

  it.each([
    ['its message', new Error('응답하는 로스터가 없습니다'), '응답하는 로스터가 없습니다'],
    ['the fallback', new Error(''), '포트 감지 실패'],
  ])('reports a failed probe with %s', async (_, error, text) => {
    desktopHost(async () => {
      throw error;
    });
    const box = openDialog();
    fireEvent.click(within(box).getByRole('button', { name: '자동 감지' }));
    await waitFor(() => expect(within(box).getByTestId('port-status').textContent).toBe(text));
  });
});
