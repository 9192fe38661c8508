// @ts-check
// Modbus RTU frames as the page side builds and checks them, for tests that talk to roaster-sim through the host.

/** CRC-16/MODBUS: start 0xFFFF, reflected polynomial 0xA001. @param {number[]} bytes */
export function crc16(bytes) {
  let crc = 0xffff;
  for (const byte of bytes) {
    crc ^= byte;
    for (let bit = 0; bit < 8; bit++) crc = crc & 1 ? (crc >>> 1) ^ 0xa001 : crc >>> 1;
  }
  return crc;
}

/** @param {number[]} frame @returns {number[]} the frame with its CRC, low byte first */
export function withCrc(frame) {
  const crc = crc16(frame);
  return [...frame, crc & 0xff, crc >>> 8];
}

/**
 * A read of `count` registers from `address`.
 * @param {number} slave @param {number} functionCode @param {number} address @param {number} count
 */
export function readRequest(slave, functionCode, address, count) {
  return withCrc([slave, functionCode, address >> 8, address & 0xff, count >> 8, count & 0xff]);
}

/** @param {number[]} frame */
export function crcOk(frame) {
  if (frame.length < 4) return false;
  const crc = crc16(frame.slice(0, -2));
  return frame[frame.length - 2] === (crc & 0xff) && frame[frame.length - 1] === crc >>> 8;
}

/** The signed 16-bit registers of a read reply. @param {number[]} reply */
export function replyRegisters(reply) {
  const values = [];
  for (let i = 0; i < reply[2] / 2; i++) {
    const raw = (reply[3 + 2 * i] << 8) | reply[4 + 2 * i];
    values.push(raw >= 0x8000 ? raw - 0x10000 : raw);
  }
  return values;
}
