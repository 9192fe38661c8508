import { describe, expect, it } from 'vitest';
import { LOCAL_SERVICE_URL, resolveServiceUrl } from './config';

describe('service address', () => {
  it.each([
    ['https://cloud.example/', 'crema://app', 'https://cloud.example'],
    ['http://127.0.0.1:5000', 'http://127.0.0.1:8080', 'http://127.0.0.1:5000'],
    ['', 'http://127.0.0.1:8080', 'http://127.0.0.1:8080'],
    ['', 'https://cremalog.app', 'https://cremalog.app'],
    ['', 'crema://app', LOCAL_SERVICE_URL],
    ['', 'null', LOCAL_SERVICE_URL],
    ['', null, LOCAL_SERVICE_URL],
  ])('configured %j on a page at %j → %s', (configured, origin, url) => {
    expect(resolveServiceUrl(configured, origin)).toBe(url);
  });
});
