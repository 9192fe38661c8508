// @ts-check
// A saved roast to open in the log viewer, stored the way the live screen stores one: a priced coffee, then
// `save_roasting_log_with_stock` with events Charge, Turning Point, Dry End, First Crack and Drop and a curve of
// `samples` points, then two scored cupping sessions of it. Everything is written as the user, through the service.
import { randomUUID } from 'node:crypto';

/**
 * @typedef {object} Service
 * @property {string} baseUrl crema-cloud's address
 * @property {string} anonKey
 * @property {string} token the user's access token
 */

/**
 * @typedef {object} ViewLogOptions
 * @property {number} [samples] curve points, spread evenly over the roast (default 1,201: one every 0.5 s of 600 s)
 * @property {number} [totalS] roast length in seconds (default 600)
 * @property {string} [logName]
 * @property {string} [beanName]
 * @property {string} [coffeeName]
 * @property {number} [pricePerKg] the coffee's price in won (default 18,000)
 * @property {boolean} [hidden] store the log hidden
 * @property {string | null} [roastLevel] written after the save, as the cupping screens do
 * @property {string} [lotId] a green-bean lot of the user's the roast draws its charge from
 * @property {number} [cuppings] scored cupping sessions of the roast (default 2, at most 2)
 */

/**
 * @typedef {object} SeededViewLog
 * @property {string} logId
 * @property {string} userId
 * @property {string} coffeeId
 * @property {string[]} cuppingIds
 * @property {Record<string, any>} payload what was sent to the procedure
 * @property {{ name: string, price: number, country: string }} coffee
 * @property {{ id: string, total_score: number, cupping_date: string }[]} cuppings
 */

/**
 * @param {Service} service
 * @param {string} method
 * @param {string} path below /rest/v1/
 * @param {unknown} [body]
 */
async function rest(service, method, path, body) {
  const response = await fetch(`${service.baseUrl}/rest/v1/${path}`, {
    method,
    headers: {
      apikey: service.anonKey,
      Authorization: `Bearer ${service.token}`,
      'Content-Type': 'application/json',
      Prefer: 'return=representation',
    },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  if (!response.ok) throw new Error(`${method} ${path}: ${response.status} ${text}`);
  return text ? JSON.parse(text) : null;
}

/**
 * A user's session from the password grant, as the page keeps it in local storage.
 * @param {string} baseUrl @param {string} anonKey @param {string} email @param {string} password
 * @returns {Promise<{ access_token: string } & Record<string, unknown>>}
 */
export async function passwordSession(baseUrl, anonKey, email, password) {
  const response = await fetch(`${baseUrl}/auth/v1/token?grant_type=password`, {
    method: 'POST',
    headers: { apikey: anonKey, 'Content-Type': 'application/json' },
    body: JSON.stringify({ email, password }),
  });
  const body = await response.json();
  if (!response.ok || !body.access_token) throw new Error(`sign-in of ${email} failed: ${response.status}`);
  return body;
}

/**
 * @param {string} baseUrl @param {string} anonKey @param {string} email @param {string} password
 * @returns {Promise<string>}
 */
export async function passwordToken(baseUrl, anonKey, email, password) {
  return (await passwordSession(baseUrl, anonKey, email, password)).access_token;
}

/** @param {string} token */
function tokenSubject(token) {
  const sub = JSON.parse(Buffer.from(token.split('.')[1] ?? '', 'base64url').toString('utf8')).sub;
  if (typeof sub !== 'string') throw new Error('the access token names no user');
  return sub;
}

const round1 = (/** @type {number} */ value) => Math.round(value * 10) / 10;

/**
 * A roast shaped like a real one: BT falls from 200 °C to a turning point near 95 °C at 15 % of the roast, then
 * climbs to 212 °C; ET runs above it.
 * @param {number} samples @param {number} totalS @param {number} startMs
 */
export function roastCurve(samples, totalS, startMs = Date.UTC(2024, 5, 15, 5, 30)) {
  const points = [];
  const step = samples > 1 ? totalS / (samples - 1) : 0;
  for (let i = 0; i < samples; i++) {
    const time = Math.round(i * step * 100) / 100;
    const r = totalS > 0 ? time / totalS : 0;
    const bt = r < 0.15 ? 200 - (90 * r) / 0.15 : 110 + (102 * (r - 0.15)) / 0.85;
    const btRor = r < 0.15 ? 0 : round1(25 - 17 * r);
    points.push({
      time,
      bt: round1(bt),
      et: round1(bt + 25 - 10 * r),
      btRor,
      etRor: round1(btRor + 2),
      power: 70,
      airflow: round1(40 + 30 * r),
      drumSpeed: 55,
      gas: null,
      timestamp: new Date(startMs + time * 1000).toISOString(),
    });
  }
  return points;
}

/**
 * A green-bean lot of the user's holding `kg`.
 * @param {Service} service @param {number} kg
 * @returns {Promise<string>} the lot's id
 */
export async function seedLot(service, kg) {
  const [lot] = await rest(service, 'POST', 'green_bean_lots', {
    user_id: tokenSubject(service.token),
    lot_number: `LOT-${randomUUID().slice(0, 8)}`,
    bean_name: '에티오피아 구지 G1',
    initial_quantity_kg: kg,
    current_quantity_kg: kg,
  });
  return lot.id;
}

/**
 * @param {Service} service
 * @param {ViewLogOptions} [options]
 * @returns {Promise<SeededViewLog>}
 */
export async function seedViewLog(service, options = {}) {
  const totalS = options.totalS ?? 600;
  const samples = options.samples ?? 1201;
  const userId = tokenSubject(service.token);
  const coffee = { name: options.coffeeName ?? '에티오피아 구지 G1', price: options.pricePerKg ?? 18000, country: 'Ethiopia' };
  const [coffeeRow] = await rest(service, 'POST', 'coffees', { ...coffee, user_id: userId, green_stock: 50, roasted_stock: 0 });

  const curve = roastCurve(samples, totalS);
  const at = (/** @type {number} */ share) => Math.round(totalS * share);
  const events = [
    { time: 0, label: 'Charge', color: '#6b7280' },
    { time: at(0.15), label: 'Turning Point', color: '#3b82f6' },
    { time: at(0.4), label: 'Dry End', color: '#f59e0b' },
    { time: at(0.8), label: 'First Crack', color: '#ef4444' },
    { time: totalS, label: 'Drop', color: '#8b5cf6' },
  ];
  const logName = options.logName ?? '구지 시음 로스팅';
  const payload = {
    user_id: userId,
    log_name: logName,
    bean_name: options.beanName ?? '에티오피아 구지',
    bean_id: null,
    coffee_id: coffeeRow.id,
    green_bean_lot_id: options.lotId ?? null,
    input_amount: 1000,
    output_amount: 850,
    notes: '첫 번째 테스트 로스팅',
    events,
    temperature_data: curve,
    elapsed_time: totalS,
    is_manual_entry: false,
    first_crack_time: at(0.8),
    machine: 'Home drum',
    machine_config: { name: '스트롱홀드 S7X', btEnabled: true, btUnit: '°C', etEnabled: true, etUnit: '°C' },
    input_temp: curve.length ? Math.round(curve[0].bt) : 0,
    output_temp: curve.length ? Math.round(curve[curve.length - 1].bt) : 0,
    is_hidden: options.hidden === true,
    client_uuid: randomUUID(),
  };
  const saved = await rest(service, 'POST', 'rpc/save_roasting_log_with_stock', {
    p_log_data: payload,
    p_coffee_id: coffeeRow.id,
    p_input_kg: 1,
    p_output_kg: 0.85,
    p_log_name: logName,
  });
  if (!saved?.success) throw new Error(`save_roasting_log_with_stock: ${JSON.stringify(saved)}`);
  const logId = saved.log_id;
  if (options.roastLevel) await rest(service, 'PATCH', `roasting_logs?id=eq.${logId}`, { roast_level: options.roastLevel });

  const cuppings = [];
  const scores = /** @type {const} */ ([['2024-06-16', 84.25], ['2024-06-18', 86.5]]).slice(0, options.cuppings ?? 2);
  for (const [date, score] of scores) {
    const [row] = await rest(service, 'POST', 'cupping_sessions', {
      user_id: userId,
      roasting_log_id: logId,
      session_name: '구지 커핑',
      cupping_date: date,
      bean_name: coffee.name,
      total_score: score,
    });
    cuppings.push({ id: row.id, total_score: score, cupping_date: date });
  }
  return { logId, userId, coffeeId: coffeeRow.id, cuppingIds: cuppings.map((c) => c.id), payload, coffee, cuppings };
}
